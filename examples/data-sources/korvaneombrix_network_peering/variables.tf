variable "project_id" {
  description = "Identifier of the project to look in."
  type        = string
}

variable "peering_id" {
  description = "Identifier of the network peering connection."
  type        = string
}
