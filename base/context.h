#pragma once
// A request context: a cancellation, and an optional deadline, shared by one
// operation and every wait and HTTP exchange it starts.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/error.h"

namespace base {

// The reason given when the host asked the provider to stop.
inline constexpr const char* kStopRequested = "the host asked the provider to stop";

// A cancellable context. Thread-safe; pass it down as `const Context*`.
class Context {
 public:
  using time_point = std::chrono::steady_clock::time_point;

  // The empty background context: no deadline, never cancelled.
  static const Context* Background();
  // A new context that is cancelled with `parent` (null: no parent) and ends at `deadline`.
  static std::shared_ptr<Context> WithCancel(const Context* parent = nullptr,
                                             std::optional<time_point> deadline = std::nullopt);

  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  ~Context();

  // Cancels this context and its children; the first reason is kept.
  void Cancel(const std::string& reason = kStopRequested) const;
  // Empty while the context is live; else "operation interrupted: <reason>" or the deadline's
  // error.
  Error Err() const;
  // True once cancelled or past the deadline.
  bool Done() const { return static_cast<bool>(Err()); }
  // The deadline, if any (the earliest of this context's and its parents').
  std::optional<time_point> Deadline() const;

  // Runs `fn` once when the context is cancelled (at once if it already is); returns a token.
  uint64_t OnCancel(std::function<void()> fn) const;
  // Forgets a callback registered with OnCancel; after it returns, the callback is not running.
  void RemoveOnCancel(uint64_t token) const;

  // The shared cancellation state (internal).
  struct State;

 private:
  explicit Context(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

// Registers a cancellation callback for the life of the scope.
class CancelScope {
 public:
  CancelScope(const Context* ctx, std::function<void()> fn)
      : ctx_(ctx), token_(ctx ? ctx->OnCancel(std::move(fn)) : 0) {}
  ~CancelScope() {
    if (ctx_) ctx_->RemoveOnCancel(token_);
  }
  CancelScope(const CancelScope&) = delete;
  CancelScope& operator=(const CancelScope&) = delete;

 private:
  const Context* ctx_;
  uint64_t token_;
};

}  // namespace base
