output "project_id" {
  value = korvaneombrix_project.demo.id
}

output "project_found_by_name" {
  value = data.korvaneombrix_project.demo.id == korvaneombrix_project.demo.id
}

output "project_count" {
  value = data.korvaneombrix_projects.all.total_count
}

output "whitelist" {
  value = [for e in korvaneombrix_project_ip_whitelist.office.whitelist : coalesce(e.cidr_block, e.ip_address)]
}

output "app_user_roles" {
  value = [for r in data.korvaneombrix_database_user.app.roles : "${r.role_name}@${r.database_name}"]
}

output "database_users" {
  value = [for u in data.korvaneombrix_database_users.all.results : u.username]
}
