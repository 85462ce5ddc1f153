variable "project_id" {
  description = "ID of the project that holds the cluster."
  type        = string
}

variable "cluster_name" {
  description = "Name of the cluster."
  type        = string
}

variable "job_id" {
  description = "ID of the restore job."
  type        = string
}
