terraform {
  required_providers {
    korvaneombrix = {
      source = "example.com/korvane/korvaneombrix"
    }
  }
}

# The key pair and the API address come from KORVANE_OMBRIX_PUBLIC_KEY,
# KORVANE_OMBRIX_PRIVATE_KEY and KORVANE_OMBRIX_BASE_URL.
provider "korvaneombrix" {}
