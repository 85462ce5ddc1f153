terraform {
  required_providers {
    korvaneombrix = {
      source = "example.com/korvane/korvaneombrix"
    }
  }
}
