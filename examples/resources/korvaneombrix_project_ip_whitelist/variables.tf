variable "org_id" {
  description = "Organization that owns the new project (the emulator's default organization)."
  type        = string
  default     = "5f0a0d0e0c0b0a0908070605"
}

variable "office_comment" {
  description = "Comment of the office entry; a change updates that entry alone."
  type        = string
  default     = "office network"
}
