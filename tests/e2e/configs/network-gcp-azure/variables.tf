variable "gcp_network" {
  description = "The customer's GCP network; a change updates the connection in place."
  type        = string
  default     = "customer-network"
}
