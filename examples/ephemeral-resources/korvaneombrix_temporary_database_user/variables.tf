variable "ttl" {
  type        = string
  description = "How long the service keeps a temporary user that is not closed."
  default     = "15m"
}

variable "username_prefix" {
  type    = string
  default = "e2e-tmp-"
}
