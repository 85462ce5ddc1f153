#pragma once
// Failures as values: an empty Error means success.

#include <memory>
#include <string>
#include <utility>

namespace plugin {

// An error value; default-constructed means "no error". Cheap to copy.
class Error {
 public:
  Error() = default;
  explicit Error(std::string message)
      : msg_(std::make_shared<const std::string>(std::move(message))) {}

  // True when this holds a failure.
  explicit operator bool() const { return msg_ != nullptr; }
  // The error text ("" for success).
  const std::string& message() const {
    static const std::string kEmpty;
    return msg_ ? *msg_ : kEmpty;
  }

 private:
  std::shared_ptr<const std::string> msg_;
};

// A value or an error.
template <class T>
struct Result {
  T value{};
  Error err;
  bool ok() const { return !err; }
};

}  // namespace plugin
