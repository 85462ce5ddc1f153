# The provider alone: loads the plugin, its schema and the provider configuration.
#
# The key pair and the API address come from KORVANE_OMBRIX_PUBLIC_KEY,
# KORVANE_OMBRIX_PRIVATE_KEY and KORVANE_OMBRIX_BASE_URL; they can also be
# written here as public_key, private_key and base_url.
provider "korvaneombrix" {}

output "greeting" {
  value = "korvaneombrix provider loaded"
}
