variable "org_id" {
  description = "Organization that owns the new project (the emulator's default organization)."
  type        = string
  default     = "5f0a0d0e0c0b0a0908070605"
}

variable "app_password" {
  description = "Password of the application's database user."
  type        = string
  sensitive   = true
  default     = "quickstart-Passw0rd"
}

variable "reporting_password" {
  description = "Password of the read-only reporting user."
  type        = string
  sensitive   = true
  default     = "reporting-Passw0rd"
}
