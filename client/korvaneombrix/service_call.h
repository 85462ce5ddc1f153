#pragma once
// The request steps shared by the service operations: argument failures,
// sending a built request and decoding its answer, copying list links.

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "client/korvaneombrix/errors.h"
#include "client/korvaneombrix/korvaneombrix.h"

namespace korvaneombrix::service_call {

// The "no body" argument of Client::NewRequest (a bare nullptr would pick the record overload).
inline constexpr const OrderedJson* kNoBody = nullptr;

// A result holding only the ArgError "<arg> is invalid because <reason>".
template <class T>
Ret<T> ArgFail(const std::string& arg, const std::string& reason) {
  Ret<T> r;
  r.err = NewArgError(arg, reason);
  return r;
}
inline RespErr ArgFailNoResult(const std::string& arg, const std::string& reason) {
  return RespErr{nullptr, NewArgError(arg, reason)};
}

// True when the answer is an object whose "links" member (matched like the decoder) is an array.
inline bool HasLinksArray(const nlohmann::json& j) {
  if (!j.is_object()) return false;
  auto it = j.find("links");
  if (it == j.end()) {
    for (auto i = j.begin(); i != j.end(); ++i) {
      if (json_detail::EqualFold(i.key(), "links")) {
        it = i;
        break;
      }
    }
  }
  return it != j.end() && it->is_array();
}

// Sends the request and decodes the answer into a fresh T; no record on failure.
template <class T>
Ret<T> Fetch(const Client& c, const Context* ctx, const base::Result<http::HttpRequest>& req) {
  Ret<T> r;
  if (req.err) {
    r.err = req.err;
    return r;
  }
  T out{};
  RespErr d = c.Do(ctx, req.value, Into(out));
  r.resp = d.resp;
  if (d.err) {
    r.err = d.err;
    return r;
  }
  r.value = std::move(out);
  return r;
}

// Like Fetch, and copies the record's Links into the Response when the answer carried a
// "links" array.
template <class T>
Ret<T> FetchWithLinks(const Client& c, const Context* ctx,
                      const base::Result<http::HttpRequest>& req) {
  Ret<T> r;
  if (req.err) {
    r.err = req.err;
    return r;
  }
  T out{};
  bool has_links = false;
  Target t;
  t.decode = [&out, &has_links](const nlohmann::json& j) {
    has_links = HasLinksArray(j);
    return FromJson(j, out);
  };
  RespErr d = c.Do(ctx, req.value, t);
  r.resp = d.resp;
  if (d.err) {
    r.err = d.err;
    return r;
  }
  if (has_links && r.resp) r.resp->links = out.links;
  r.value = std::move(out);
  return r;
}

// Decodes a list envelope (links copied as FetchWithLinks does) and returns its results.
template <class Env>
Ret<decltype(Env::results)> FetchResults(const Client& c, const Context* ctx,
                                         const base::Result<http::HttpRequest>& req) {
  Ret<Env> e = FetchWithLinks<Env>(c, ctx, req);
  return Ret<decltype(Env::results)>{std::move(e.value.results), std::move(e.resp),
                                     std::move(e.err)};
}

// Sends the request without decoding the answer.
inline RespErr Send(const Client& c, const Context* ctx,
                    const base::Result<http::HttpRequest>& req) {
  if (req.err) return RespErr{nullptr, req.err};
  return c.Do(ctx, req.value);
}

// Applies list options to `path`; the error comes back in `err`.
inline std::string WithListOptions(const std::string& path, const ListOptions* opts, Error& err) {
  base::Result<std::string> p = SetListOptions(path, opts);
  err = p.err;
  return p.value;
}

}  // namespace korvaneombrix::service_call
