# A database user and encryption at rest whose secrets are write-only, fed from ephemeral
# variables: the service gets them, no plan or state holds them.
provider "korvaneombrix" {
  public_key  = var.ko_public_key
  private_key = var.ko_private_key
  base_url    = var.ko_base_url
}

resource "korvaneombrix_project" "wo" {
  name   = "write-only"
  org_id = "5f0a0d0e0c0b0a0908070605"
}

resource "korvaneombrix_database_user" "app" {
  project_id    = korvaneombrix_project.wo.id
  username      = "app"
  database_name = "admin"

  # var.plain_password, when given, is the stored form instead.
  password            = var.plain_password
  password_wo         = var.plain_password == null ? var.password : null
  password_wo_version = var.plain_password == null ? var.password_version : null
}

resource "korvaneombrix_encryption_at_rest" "keys" {
  project_id = korvaneombrix_project.wo.id

  aws_kms = {
    enabled                = true
    access_key_id          = "AKIAEXAMPLEKEYID0001"
    customer_master_key_id = "arn:aws:kms:us-east-1:123456789012:key/first-key"
    region                 = "us-east-1"
  }
  aws_kms_wo = {
    secret_access_key = var.aws_secret_access_key
  }

  azure_key_vault = {
    enabled             = true
    client_id           = "11111111-2222-3333-4444-555555555555"
    azure_environment   = "AZURE"
    subscription_id     = "66666666-7777-8888-9999-000000000000"
    resource_group_name = "keys"
    key_vault_name      = "vault"
    key_identifier      = "https://vault.vault.azure.net/keys/key/1"
    tenant_id           = "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"
  }
  azure_key_vault_wo = {
    secret = var.azure_secret
  }

  google_cloud_kms = {
    enabled                 = true
    key_version_resource_id = "projects/p/locations/global/keyRings/r/cryptoKeys/k/cryptoKeyVersions/1"
  }
  google_cloud_kms_wo = {
    service_account_key = var.gcp_service_account_key
  }

  secrets_wo_version = var.secrets_version
}
