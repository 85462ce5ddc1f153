// Contexts: a shared cancellation flag with callbacks, linked to a parent.
#include "base/context.h"

#include <condition_variable>
#include <thread>
#include <vector>

namespace base {

// Cancels work by running registered callbacks and passes a cancellation down from parent to
// child. WithCancel registers a callback on the parent; Cancel goes through CancelState, which
// sets the flag, stores the reason and drains the map, and a child's callback repeats this one
// level down. Deadlines fire nothing: Err compares them with the clock when asked, walking up the
// parents. The mutex guards the flag, the reason and the callbacks, while the deadline and the
// parent link are set before WithCancel returns and then only read.
struct Context::State {
  std::mutex mu;
  std::condition_variable cv;
  bool cancelled = false;
  std::string reason;
  std::optional<time_point> deadline;
  uint64_t next_token = 1;
  std::map<uint64_t, std::function<void()>> callbacks;
  uint64_t running = 0;  // the token whose callback runs now, 0: none
  std::thread::id running_on;
  std::shared_ptr<State> parent;  // kept alive so that the parent's deadline can be read
  uint64_t parent_token = 0;
  bool background = false;
};

namespace {

void CancelState(const std::shared_ptr<Context::State>& s, const std::string& reason);

// Forgets a callback; waits while it runs on another thread.
void RemoveCallback(Context::State& s, uint64_t token) {
  if (token == 0) return;
  std::unique_lock<std::mutex> lock(s.mu);
  s.callbacks.erase(token);
  // A callback that removes itself is on the running thread already, so waiting for it here would
  // never end.
  s.cv.wait(lock, [&] { return s.running != token || s.running_on == std::this_thread::get_id(); });
}

}  // namespace

Context::Context(std::shared_ptr<State> state) : state_(std::move(state)) {}

Context::~Context() {
  // Unlink from the parent so that its cancellation no longer reaches us.
  if (state_->parent) RemoveCallback(*state_->parent, state_->parent_token);
}

const Context* Context::Background() {
  static const Context* kBackground = [] {
    auto s = std::make_shared<State>();
    s->background = true;
    return new Context(s);
  }();
  return kBackground;
}

std::shared_ptr<Context> Context::WithCancel(const Context* parent,
                                             std::optional<time_point> deadline) {
  auto s = std::make_shared<State>();
  s->deadline = deadline;
  std::shared_ptr<Context> ctx(new Context(s));
  if (parent && !parent->state_->background) {
    s->parent = parent->state_;
    // Held weakly, so that the callback stored in the parent does not keep a dropped child's state
    // alive.
    std::weak_ptr<State> weak = s;
    // If the parent is already cancelled, OnCancel runs this at once and returns 0, so the child
    // starts out cancelled and the destructor has nothing to remove.
    s->parent_token = parent->OnCancel([weak, p = parent->state_] {
      std::string reason;
      {
        std::lock_guard<std::mutex> lock(p->mu);
        reason = p->reason;
      }
      if (auto child = weak.lock()) CancelState(child, reason);
    });
  }
  return ctx;
}

namespace {

void CancelState(const std::shared_ptr<Context::State>& s, const std::string& reason) {
  std::unique_lock<std::mutex> lock(s->mu);
  // A second Cancel stops here, which keeps the first reason.
  if (s->cancelled || s->background) return;
  s->cancelled = true;
  s->reason = reason;
  // Run the callbacks outside the lock, one at a time, so that they may call back in.
  while (!s->callbacks.empty()) {
    // Lowest token first, so callbacks run in the order they were registered. None can be added
    // meanwhile, because OnCancel sees the flag and runs its function directly.
    auto it = s->callbacks.begin();
    std::function<void()> fn = std::move(it->second);
    s->running = it->first;
    s->running_on = std::this_thread::get_id();
    s->callbacks.erase(it);
    lock.unlock();
    fn();
    lock.lock();
    s->running = 0;
    s->cv.notify_all();
  }
}

}  // namespace

void Context::Cancel(const std::string& reason) const { CancelState(state_, reason); }

Error Context::Err() const {
  for (const State* s = state_.get(); s; s = s->parent.get()) {
    std::lock_guard<std::mutex> lock(const_cast<State*>(s)->mu);
    if (s->cancelled) return Error("operation interrupted: " + s->reason);
    if (s->deadline && std::chrono::steady_clock::now() >= *s->deadline) {
      return Error("operation interrupted: its deadline passed");
    }
  }
  return Error();
}

std::optional<Context::time_point> Context::Deadline() const {
  std::optional<time_point> out;
  for (const State* s = state_.get(); s; s = s->parent.get()) {
    // With 10 s left here and 5 s left on the parent, the result is the parent's time point.
    if (s->deadline && (!out || *s->deadline < *out)) out = s->deadline;
  }
  return out;
}

uint64_t Context::OnCancel(std::function<void()> fn) const {
  std::unique_lock<std::mutex> lock(state_->mu);
  // Tokens start at 1, so 0 can mean "nothing registered", which RemoveCallback ignores.
  if (state_->background) return 0;
  if (state_->cancelled) {
    lock.unlock();
    fn();
    return 0;
  }
  uint64_t token = state_->next_token++;
  state_->callbacks.emplace(token, std::move(fn));
  return token;
}

void Context::RemoveOnCancel(uint64_t token) const { RemoveCallback(*state_, token); }

}  // namespace base
