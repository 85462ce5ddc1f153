# Encryption at rest with an AWS KMS key; the change names another key. The key store's
# settings come from variables so a real run can pass its own (TF_VAR_...).
variable "aws_access_key_id" {
  type    = string
  default = "AKIAACCEPTANCE00000"
}

variable "aws_secret_access_key" {
  type      = string
  sensitive = true
  default   = "acceptance-secret-key"
}

variable "key_id" {
  type    = string
  default = "arn:aws:kms:us-east-1:123456789012:key/acceptance-1"
}

resource "korvaneombrix_project" "p" {
  name   = "${var.prefix}-encryption"
  org_id = var.org_id
}

resource "korvaneombrix_encryption_at_rest" "e" {
  project_id = korvaneombrix_project.p.id

  aws_kms = {
    enabled                = true
    access_key_id          = var.aws_access_key_id
    secret_access_key      = var.aws_secret_access_key
    customer_master_key_id = var.key_id
    region                 = "us-east-1"
  }
}
