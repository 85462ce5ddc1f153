variable "org_id" {
  description = "Organization that owns the new project (the emulator's default organization)."
  type        = string
  default     = "5f0a0d0e0c0b0a0908070605"
}

variable "oplog_size_mb" {
  description = "Size of the cluster's operation log; a change updates the process arguments."
  type        = number
  default     = 2048
}
