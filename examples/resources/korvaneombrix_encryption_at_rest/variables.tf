variable "org_id" {
  description = "Organization that owns the new project (the emulator's default organization)."
  type        = string
  default     = "5f0a0d0e0c0b0a0908070605"
}

variable "aws_access_key_id" {
  description = "Access key ID of the AWS credentials that may use the key."
  type        = string
  default     = "AKIAEXAMPLEKEYID0001"
}

variable "aws_secret_access_key" {
  description = "Secret access key of those AWS credentials; ephemeral, kept in no plan or state."
  type        = string
  ephemeral   = true
  default     = "e2e-aws-secret-Zq81vKp"
}

variable "secrets_version" {
  description = "Version of the write-only secrets: raise it to send new ones."
  type        = number
  default     = 1
}

variable "customer_master_key_id" {
  description = "The AWS customer master key; a change updates the setting in place."
  type        = string
  default     = "arn:aws:kms:us-east-1:123456789012:key/first-key"
}
