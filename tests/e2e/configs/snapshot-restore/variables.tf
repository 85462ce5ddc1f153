variable "description" {
  description = "Description of the snapshot; a change takes a new snapshot."
  type        = string
  default     = "nightly"
}
