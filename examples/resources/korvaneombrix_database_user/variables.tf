variable "org_id" {
  description = "Organization that owns the new project (the emulator's default organization)."
  type        = string
  default     = "5f0a0d0e0c0b0a0908070605"
}

variable "password" {
  description = "Password of the database user; a change updates the user in place."
  type        = string
  sensitive   = true
  default     = "example-Passw0rd"
}

variable "orders_role" {
  description = "Role of the user on the orders database; a change updates the user in place."
  type        = string
  default     = "readWrite"
}
