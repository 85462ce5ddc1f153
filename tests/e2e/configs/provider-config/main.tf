# The provider configured in its block instead of the environment, with a
# base URL that is unknown until apply (it passes through terraform_data).
terraform {
  required_providers {
    korvaneombrix = {
      source = "example.com/korvane/korvaneombrix"
    }
  }
}

variable "ko_public_key" {
  type = string
}

variable "ko_private_key" {
  type      = string
  sensitive = true
}

variable "ko_base_url" {
  type = string
}

resource "terraform_data" "endpoint" {
  input = var.ko_base_url
}

provider "korvaneombrix" {
  public_key  = var.ko_public_key
  private_key = var.ko_private_key
  base_url    = terraform_data.endpoint.output
}

resource "korvaneombrix_project" "p" {
  name   = "configured-in-block"
  org_id = "5f0a0d0e0c0b0a0908070605"
}

data "korvaneombrix_projects" "all" {
  depends_on = [korvaneombrix_project.p]
}

output "project_total" {
  value = data.korvaneombrix_projects.all.total_count
}
