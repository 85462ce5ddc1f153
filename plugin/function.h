#pragma once
// Provider functions: pure, deterministic computations the host calls from configuration
// (`provider::NAME::FUNC(args)`), also in a process that was never configured.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "plugin/schema.h"
#include "plugin/value.h"

namespace plugin {

// One positional parameter.
struct FunctionParameter {
  std::string name{};  // labels messages only; arguments are positional
  Kind type = Kind::String;
  Kind elem = Kind::String;  // for lists, sets and maps: the element kind
  std::string description{};
  bool allow_null = false;  // else the host refuses a null argument before calling
};

// What a function answers: its value, or an error with the zero-based index of the argument at
// fault (-1: the error is about no single argument).
struct [[nodiscard]] FunctionResult {
  Value value{};
  Error err{};
  int argument = -1;

  FunctionResult() = default;
  FunctionResult(Value v) : value(std::move(v)) {}  // NOLINT: a value converts implicitly
  FunctionResult(Error e, int arg = -1) : err(std::move(e)), argument(arg) {}
};

// The implementation: the arguments, one per parameter, in wire form (numbers as whole or
// fractional values, collections as lists and maps, null only where allowed); never unknown.
using FunctionImpl = std::function<FunctionResult(const std::vector<Value>& args)>;

// A provider function.
struct Function {
  std::vector<FunctionParameter> parameters{};
  Kind return_type = Kind::String;
  Kind return_elem = Kind::String;  // for lists, sets and maps
  std::string summary{};
  std::string description{};
  FunctionImpl impl{};
};

}  // namespace plugin
