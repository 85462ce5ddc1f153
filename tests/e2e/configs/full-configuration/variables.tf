variable "password" {
  description = "Password of the three database users."
  type        = string
  sensitive   = true
  default     = "full-config-Passw0rd"
}

variable "aws_secret_access_key" {
  description = "Secret of the AWS key that reads the customer master key."
  type        = string
  sensitive   = true
  default     = "e2e-full-secret-Xw42"
}
