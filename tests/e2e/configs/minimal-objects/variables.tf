variable "org_id" {
  type    = string
  default = "5f0a0d0e0c0b0a0908070605"
}

variable "with_roles" {
  description = "How many role blocks the user has (0 leaves roles to the service)."
  type        = number
  default     = 0
}
