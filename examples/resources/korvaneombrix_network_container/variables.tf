variable "org_id" {
  description = "Organization that owns the new project (the emulator's default organization)."
  type        = string
  default     = "5f0a0d0e0c0b0a0908070605"
}

variable "cidr_block" {
  description = "CIDR block of the container's network; a change updates the container in place."
  type        = string
  default     = "192.168.240.0/21"
}
