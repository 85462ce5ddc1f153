variable "org_id" {
  description = "Organization that owns the new project (the emulator's default organization)."
  type        = string
  default     = "5f0a0d0e0c0b0a0908070605"
}

variable "password" {
  description = "Password of the database user; ephemeral, so it is kept in no plan or state."
  type        = string
  ephemeral   = true
  default     = "example-Passw0rd"
}

variable "password_version" {
  description = "Version of the password: raise it to send a new password."
  type        = number
  default     = 1
}

variable "orders_role" {
  description = "Role of the user on the orders database; a change updates the user in place."
  type        = string
  default     = "readWrite"
}
