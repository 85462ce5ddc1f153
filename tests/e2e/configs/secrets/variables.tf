# The secrets come from TF_VAR_* so that no command line holds them. None is declared sensitive
# here: only the provider's schema keeps them out of the host's output.
variable "ko_public_key" {
  type = string
}

variable "ko_private_key" {
  type = string
}

variable "ko_base_url" {
  type = string
}

variable "password" {
  type = string
}

variable "aws_secret_access_key" {
  type = string
}

variable "azure_secret" {
  type = string
}

variable "gcp_service_account_key" {
  type = string
}
