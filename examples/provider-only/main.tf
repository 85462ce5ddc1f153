# The provider alone: loads the plugin, its schema and the provider configuration.
output "greeting" {
  value = "korvaneombrix provider loaded"
}
