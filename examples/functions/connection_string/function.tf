# A cluster's address with a login inserted, percent-encoded so that any password is safe in it.
output "connection_string" {
  # "korvane+srv://app:p%40ss%3Aw%2Frd@orders.example.net/?retryWrites=true"
  value = provider::korvaneombrix::connection_string(
    "korvane+srv://orders.example.net/?retryWrites=true", "app", "p@ss:w/rd")
}
