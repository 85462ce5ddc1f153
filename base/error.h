#pragma once
// Failures as values: an empty Error means success.

#include <memory>
#include <string>
#include <utility>

namespace base {

// Structured data that may travel with an error (e.g. a service's error answer).
class ErrorDetail {
 public:
  virtual ~ErrorDetail() = default;
};

// What kind of fault an error is, where the code acts on it (e.g. retries); most errors are
// kOther.
enum class ErrorKind {
  kOther,
  kConnectionReset,   // the peer reset the connection (ECONNRESET)
  kConnectionClosed,  // the connection closed before any answer came
};

// An error value; default-constructed means "no error". Cheap to copy.
class [[nodiscard]] Error {
 public:
  Error() = default;
  explicit Error(std::string message)
      : msg_(std::make_shared<const std::string>(std::move(message))) {}
  // An error with structured data attached; `message` is its text.
  Error(std::string message, std::shared_ptr<const ErrorDetail> detail)
      : msg_(std::make_shared<const std::string>(std::move(message))), detail_(std::move(detail)) {}
  // An error of a particular kind; `message` is its text.
  static Error OfKind(ErrorKind kind, std::string message) {
    Error e(std::move(message));
    e.kind_ = kind;
    return e;
  }

  // True when this holds a failure.
  explicit operator bool() const { return msg_ != nullptr; }
  // The error text ("" for success).
  const std::string& message() const {
    static const std::string kEmpty;
    return msg_ ? *msg_ : kEmpty;
  }
  // The structured data attached to the error, or nullptr.
  const std::shared_ptr<const ErrorDetail>& detail() const { return detail_; }
  // The kind of fault; kOther for errors made without one.
  ErrorKind kind() const { return kind_; }

 private:
  std::shared_ptr<const std::string> msg_;
  std::shared_ptr<const ErrorDetail> detail_;
  ErrorKind kind_ = ErrorKind::kOther;
};

// A value or an error: built from either (`return Error("...")`, `return value`), or both.
template <class T>
struct [[nodiscard]] Result {
  T value{};
  Error err;

  Result() = default;
  Result(T v) : value(std::move(v)) {}    // NOLINT: a value converts implicitly
  Result(Error e) : err(std::move(e)) {}  // NOLINT: an error converts implicitly
  Result(T v, Error e) : value(std::move(v)), err(std::move(e)) {}

  bool ok() const { return !err; }
};

}  // namespace base
