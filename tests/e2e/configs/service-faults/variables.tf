variable "org_id" {
  type    = string
  default = "5f0a0d0e0c0b0a0908070605"
}

variable "password" {
  description = "The database user's password; a change updates the user in place."
  type        = string
  default     = "faults-first-Pw7"
  sensitive   = true
}

variable "with_cluster" {
  description = "Whether the project holds a cluster (for the faults met during its waits)."
  type        = bool
  default     = false
}
