# Every resource that carries a secret, with the provider's key pair given in its block.
provider "korvaneombrix" {
  public_key  = var.ko_public_key
  private_key = var.ko_private_key
  base_url    = var.ko_base_url
}

resource "korvaneombrix_project" "secrets" {
  name   = "secrets"
  org_id = "5f0a0d0e0c0b0a0908070605"
}

resource "korvaneombrix_database_user" "app" {
  project_id    = korvaneombrix_project.secrets.id
  username      = "app"
  password      = var.password
  database_name = "admin"

  roles {
    role_name     = "readWrite"
    database_name = "orders"
  }
}

resource "korvaneombrix_encryption_at_rest" "keys" {
  project_id = korvaneombrix_project.secrets.id

  aws_kms = {
    enabled                = true
    access_key_id          = "AKIAEXAMPLEKEYID0001"
    secret_access_key      = var.aws_secret_access_key
    customer_master_key_id = "arn:aws:kms:us-east-1:123456789012:key/first-key"
    region                 = "us-east-1"
  }

  azure_key_vault = {
    enabled             = true
    client_id           = "11111111-2222-3333-4444-555555555555"
    azure_environment   = "AZURE"
    subscription_id     = "66666666-7777-8888-9999-000000000000"
    resource_group_name = "keys"
    key_vault_name      = "vault"
    key_identifier      = "https://vault.vault.azure.net/keys/key/1"
    secret              = var.azure_secret
    tenant_id           = "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"
  }

  google_cloud_kms = {
    enabled                 = true
    service_account_key     = var.gcp_service_account_key
    key_version_resource_id = "projects/p/locations/global/keyRings/r/cryptoKeys/k/cryptoKeyVersions/1"
  }
}

output "user_id" {
  value = korvaneombrix_database_user.app.id
}
