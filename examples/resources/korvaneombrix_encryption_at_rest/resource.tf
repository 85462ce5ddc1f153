# The encryption at rest of a project's clusters with a customer key held in AWS KMS, Azure Key
# Vault or Google Cloud KMS; one per project. Each key service's map holds its settings, and its
# secret may be given instead in a write-only map beside it, under the same entry name:
# `aws_kms_wo.secret_access_key`, `azure_key_vault_wo.secret`,
# `google_cloud_kms_wo.service_account_key`. Write-only maps are sent to the service and kept in
# no plan or state, so they take ephemeral values; since a changed write-only value alone plans
# nothing, one `secrets_wo_version` for the three sends them again when raised (a rotation). The
# AWS secret also goes with every change of `aws_kms`. Give each secret in one form only; moving
# the Azure or Google secret out of its map replaces the setting, as every change of those maps
# does. A map takes only the keys listed below and needs every required one (a key service with
# `enabled = false` needs no other). Every refresh and import reads back what the service holds
# of each key service: `enabled`, the key and vault identifiers, the region, and the access key,
# client, subscription, resource group and tenant fields, so a change made elsewhere (AWS KMS
# switched off, another key) shows in the next plan. The secrets (`secret_access_key`, `secret`,
# `service_account_key`) cannot be read back: the state keeps the configured ones. A key service
# switched off keeps no settings at the service, so its written settings stay as they are.
#
# Here: a customer master key held in AWS KMS, its secret write-only from an ephemeral variable.
resource "korvaneombrix_project" "example" {
  name   = "encryption-example"
  org_id = var.org_id
}

resource "korvaneombrix_encryption_at_rest" "example" {
  project_id = korvaneombrix_project.example.id

  aws_kms = {
    enabled                = true
    access_key_id          = var.aws_access_key_id
    customer_master_key_id = var.customer_master_key_id
    region                 = "us-east-1"
  }

  aws_kms_wo = {
    secret_access_key = var.aws_secret_access_key
  }
  secrets_wo_version = var.secrets_version
}

output "encryption_project_id" {
  value = korvaneombrix_encryption_at_rest.example.id
}
