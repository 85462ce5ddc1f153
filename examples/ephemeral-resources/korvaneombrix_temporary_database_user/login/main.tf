# The connection string of a temporary login: ephemeral, like the login itself.
terraform {
  required_providers {
    korvaneombrix = {
      source = "example.com/korvane/korvaneombrix"
    }
  }
}

variable "address" {
  type = string
}

variable "username" {
  type      = string
  ephemeral = true
}

variable "password" {
  type      = string
  ephemeral = true
  sensitive = true
}

output "uri" {
  value     = provider::korvaneombrix::connection_string(var.address, var.username, var.password)
  ephemeral = true
}
