// The list resources' kit: pages of listed objects read a few at a time and emitted in order.
#include "korvaneombrix/common/lister.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "korvaneombrix/common/import_id_form.h"
#include "korvaneombrix/common/operation.h"
#include "plugin/validators.h"

namespace korvaneombrix {

using base::Error;
using plugin::Value;

// The result of one object's read.
struct Lister::Outcome {
  bool done = false;  // the read ran (false: skipped after a failure or the context's end)
  bool gone = false;  // the read found the object gone
  Value state;
  Error err;
};

Lister::Lister(const Context* ctx, const plugin::Resource& res, plugin::Meta meta, bool include,
               int64_t limit, plugin::ListEmitFunc emit)
    : ctx_(ctx),
      res_(res),
      meta_(std::move(meta)),
      include_(include),
      limit_(limit),
      emit_(std::move(emit)) {}

Lister::Outcome Lister::Read(const ListedObject& o) const {
  Outcome out;
  out.done = true;
  // A read runs on a thread of its own: nothing it throws may leave it.
  try {
    auto st = plugin::ListedState(res_, [&](plugin::ResourceData& d) -> Error {
      d.SetId(o.id);
      if (!include_) return {};
      if (o.seed)
        if (Error e = o.seed(d)) return e;
      if (Error e = res_.read(ctx_, d, meta_)) return e;
      out.gone = d.Id().empty();
      return {};
    });
    if (!out.gone && !st.ok()) out.err = st.err;
    if (st.ok()) out.state = std::move(st.value);
  } catch (const std::exception& e) {
    out.err = Error(std::string("Internal error in the provider: ") + e.what());
  } catch (...) {
    out.err = Error("Internal error in the provider: unexpected failure");
  }
  return out;
}

void Lister::EmitWindow(const std::vector<ListedObject>& objects, size_t from, size_t to) {
  const size_t n = to - from;
  std::vector<Outcome> read(n);
  std::vector<bool> settled(n, false);
  Error failure;  // the first failed read
  std::mutex mu;
  std::condition_variable cv;
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  // Takes the objects one by one; once the listing ends the rest are settled unread.
  auto work = [&] {
    for (size_t i = next++; i < n; i = next++) {
      Outcome o;
      if (!stop && !ctx_->Done()) o = Read(objects[from + i]);
      std::lock_guard<std::mutex> lock(mu);
      if (o.err) {
        if (!failure) failure = o.err;
        stop = true;
      }
      read[i] = std::move(o);
      settled[i] = true;
      cv.notify_all();
    }
  };
  // Without whole objects nothing is requested, and one read needs no thread of its own.
  const size_t helpers = include_ && n > 1 ? std::min(n, kListReadThreads) : 0;
  std::vector<std::thread> pool;
  // However this ends (an emit may throw), the readers are told to stop and joined first.
  struct Joiner {
    std::atomic<bool>& stop;
    std::vector<std::thread>& pool;
    ~Joiner() {
      stop = true;
      for (std::thread& t : pool) t.join();
    }
  } joiner{stop, pool};
  for (size_t t = 0; t < helpers; ++t) {
    try {
      pool.emplace_back(work);
    } catch (...) {
      break;  // no more threads to be had: the ones started read the rest
    }
  }
  if (pool.empty()) work();

  for (size_t i = 0; i < n && !ended_; ++i) {
    Outcome r;
    Error first;
    {
      std::unique_lock<std::mutex> lock(mu);
      cv.wait(lock, [&] { return static_cast<bool>(settled[i]); });
      r = std::move(read[i]);
      first = failure;
    }
    if (r.err || !r.done) {
      // Unread: a later read failed, or the context ended.
      err_ = r.err ? r.err : first ? first : ctx_->Err();
      ended_ = true;
    } else if (!r.gone) {
      ++emitted_;
      ended_ =
          !emit_({.display_name = objects[from + i].display_name, .state = std::move(r.state)}) ||
          emitted_ >= limit_;
    }
  }
}

bool Lister::Page(std::vector<ListedObject> objects) {
  for (size_t from = 0; from < objects.size() && !ended_;) {
    if (Error e = ctx_->Err()) {
      err_ = e;
      ended_ = true;
      break;
    }
    // Never more reads than results the host still takes; the ones found gone take none.
    const size_t room = static_cast<size_t>(std::max<int64_t>(1, limit_ - emitted_));
    const size_t to = std::min(objects.size(), from + room);
    EmitWindow(objects, from, to);
    from = to;
  }
  if (!ended_ && ctx_->Done()) {
    err_ = ctx_->Err();
    ended_ = true;
  }
  return !ended_;
}

Error Lister::Finish(const std::string& what, const Error& fetch_err) const {
  Error cause = fetch_err ? fetch_err : err_;
  if (!cause) cause = ctx_->Err();
  if (cause) return Prefixed("error listing " + what, cause);
  return {};
}

plugin::ListFunc ListOperation(std::shared_ptr<const plugin::Resource> managed, ListBody body) {
  return [managed = std::move(managed), body = std::move(body)](
             const Context* ctx, const Value& config, bool include, int64_t limit,
             const plugin::Meta& meta, const plugin::ListEmitFunc& emit) -> Error {
    const auto* conf = static_cast<const Configured*>(meta.get());
    if (conf == nullptr || !conf->client) return NotConfigured();
    Lister lister(ctx, *managed, meta, include, limit, emit);
    return body(config, lister, *conf->client);
  };
}

plugin::Schema ListProjectIDSchema(std::string description) {
  return {.type = plugin::Kind::String,
          .required = true,
          .validate_func =
              [](const Value& v, const std::string& key) {
                plugin::ValidationResult r;
                if (v.kind() != Value::Kind::String) return r;
                const std::string& s = v.as_string();
                if (s.empty()) {
                  r.errors.emplace_back(key + " must not be empty");
                } else if (!IsObjectId(s)) {
                  r.errors.emplace_back("expected " + key +
                                        " to be the project's identifier, 24 hexadecimal "
                                        "digits, got \"" +
                                        s + "\"");
                }
                return r;
              },
          .description = std::move(description)};
}

plugin::Schema ListClusterNameSchema() {
  return {.type = plugin::Kind::String,
          .required = true,
          .validate_func = plugin::NoZeroValues(),
          .description = "Name of the cluster."};
}

}  // namespace korvaneombrix
