# The secrets come from TF_VAR_*; the write-only ones are ephemeral, so the host keeps them in
# no plan and no state.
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
  type      = string
  ephemeral = true
}

variable "password_version" {
  type = number
}

variable "plain_password" {
  type      = string
  sensitive = true
  default   = null
}

variable "aws_secret_access_key" {
  type      = string
  ephemeral = true
}

variable "azure_secret" {
  type      = string
  ephemeral = true
}

variable "gcp_service_account_key" {
  type      = string
  ephemeral = true
}

variable "secrets_version" {
  type = number
}
