# A region in the service's spelling, from any spelling the provider accepts for that cloud.
output "region" {
  # "US_EAST_1"
  value = provider::korvaneombrix::region("AWS", "us-east-1")
}
