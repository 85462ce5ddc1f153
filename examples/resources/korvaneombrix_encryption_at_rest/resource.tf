# The encryption at rest of a project's clusters with a customer key held in AWS KMS, Azure
# Key Vault or Google Cloud KMS; one per project.
#
# Here: a customer master key held in AWS KMS.
resource "korvaneombrix_project" "example" {
  name   = "encryption-example"
  org_id = var.org_id
}

resource "korvaneombrix_encryption_at_rest" "example" {
  project_id = korvaneombrix_project.example.id

  aws_kms = {
    enabled                = true
    access_key_id          = var.aws_access_key_id
    secret_access_key      = var.aws_secret_access_key
    customer_master_key_id = var.customer_master_key_id
    region                 = "us-east-1"
  }
}

output "encryption_project_id" {
  value = korvaneombrix_encryption_at_rest.example.id
}
