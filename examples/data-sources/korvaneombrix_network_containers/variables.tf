variable "project_id" {
  description = "Identifier of the project to look in."
  type        = string
}
