variable "project_id" {
  description = "Identifier of the project to look in."
  type        = string
}

variable "container_id" {
  description = "Identifier of the network container."
  type        = string
}
