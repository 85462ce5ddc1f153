# Settings every acceptance lifecycle shares; testacc.py copies this file beside each one.
terraform {
  required_providers {
    korvaneombrix = {
      source = "example.com/korvane/korvaneombrix"
    }
  }
}

# Keys and base URL come from KORVANE_OMBRIX_PUBLIC_KEY, _PRIVATE_KEY and _BASE_URL.
provider "korvaneombrix" {}

variable "prefix" {
  description = "The run prefix every object name carries (ko-acc-<random>)."
  type        = string
}

variable "org_id" {
  description = "The organisation the run creates its projects in."
  type        = string
}
