// The API client core: requests, sending, error answers, paging and path values.
#include "client/korvaneombrix/korvaneombrix.h"

#include "client/korvaneombrix/all.h"  // the service types, complete for NewClient

#include <cctype>
#include <charconv>
#include <map>
#include <sstream>

#include "base/log.h"
#include "base/quote.h"
#include "http/curl_transport.h"
#include "http/url.h"

namespace korvaneombrix {

namespace {

using QueryValues = std::map<std::string, std::vector<std::string>>;

constexpr char kHex[] = "0123456789ABCDEF";

// Returns 0 to 15, or -1 for a character that is not a hex digit; callers test for a negative
// result before they combine digits.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-encodes every byte of `s` that `keep` rejects; blanks as "+" when `plus`.
template <class Keep>
std::string Escape(const std::string& s, Keep keep, bool plus) {
  std::string out;
  out.reserve(s.size());
  // Bytes are read as unsigned so that the shift gives 0 to 15 for bytes above 0x7F too: 0xE9 is
  // written as %E9 from kHex[14] and kHex[9].
  for (unsigned char c : s) {
    if (keep(c)) {
      out.push_back(static_cast<char>(c));
    } else if (plus && c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

bool Unreserved(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~';
}

std::string QueryEscape(const std::string& s) { return Escape(s, Unreserved, true); }

// Decodes a query component ("+" is a blank); false on a broken escape.
bool QueryUnescape(const std::string& s, std::string& out) {
  // On a false return `out` holds the part decoded so far, so callers must not use it.
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out.push_back(' ');
    } else if (s[i] == '%') {
      // Two more characters have to follow the "%": "%41" has size 3 and passes at i = 0, while
      // "%4" at the end of the text is refused.
      if (i + 2 >= s.size()) return false;
      int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return true;
}

// The query's values; pairs that do not decode are dropped.
QueryValues ParseQuery(const std::string& q) {
  QueryValues v;
  size_t start = 0;
  // `start` may equal the size after a trailing "&"; substr then yields an empty pair, which is
  // skipped. The break below ends the loop after the last pair.
  while (start <= q.size()) {
    size_t amp = q.find('&', start);
    std::string pair = q.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    if (!pair.empty()) {
      size_t eq = pair.find('=');
      std::string k, val;
      // With no "=", `eq` is npos and the whole pair is the key, with an empty value. The first
      // "=" splits, so "a=b=c" gives key "a" and value "b=c".
      if (QueryUnescape(pair.substr(0, eq), k) &&
          QueryUnescape(eq == std::string::npos ? "" : pair.substr(eq + 1), val)) {
        v[k].push_back(val);
      }
    }
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return v;
}

// Keys in ascending order, keys and values percent-encoded.
std::string EncodeQuery(const QueryValues& v) {
  std::string out;
  for (const auto& [k, vals] : v) {
    for (const auto& val : vals) {
      // Each written pair holds at least its "=", so an empty `out` means that no pair has been
      // written yet.
      if (!out.empty()) out.push_back('&');
      out += QueryEscape(k) + "=" + QueryEscape(val);
    }
  }
  return out;
}

// The first broken percent-escape of `s` ("%zz"), or "".
std::string BadEscape(const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') continue;
    if (i + 2 >= s.size() || HexValue(s[i + 1]) < 0 || HexValue(s[i + 2]) < 0) {
      // At the end of the text this may be shorter than three characters, but it holds at least
      // the "%", so "" can stand for "no broken escape".
      return s.substr(i, 3);
    }
  }
  return "";
}

// Parses a path that may be relative (resolved against a placeholder host).
base::Result<http::Url> ParseReference(const std::string& ref) {
  std::string bad = BadEscape(ref);
  if (!bad.empty()) {
    return Error("parse " + base::QuoteString(ref) + ": invalid URL escape " +
                 base::QuoteString(bad));
  }
  // Parsed once, on the first call, and shared by later calls. Callers here take the query or the
  // error from the result, so the placeholder host does not reach a request.
  static const base::Result<http::Url> kBase = http::Url::Parse("http://localhost/");
  return kBase.value.Resolve(ref);
}

// A decimal whole number as text-to-integer conversion reads it.
base::Result<int> Atoi(const std::string& s) {
  auto fail = [&](const char* why) {
    return base::Result<int>{0,
                             Error("strconv.Atoi: parsing " + base::QuoteString(s) + ": " + why)};
  };
  // from_chars accepts a leading "-" but not a "+", so one "+" is taken off first.
  std::string digits = s;
  if (!digits.empty() && digits[0] == '+') digits.erase(0, 1);
  if (digits.empty() || digits[0] == '+') return fail("invalid syntax");
  int v = 0;
  auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  // Text such as "2147483648" is well formed but too big for a 32-bit int, so it gets its own
  // message ahead of the general syntax test.
  if (ec == std::errc::result_out_of_range) return fail("value out of range");
  // from_chars stops at the first character it cannot use and still reports success; comparing `p`
  // with the end rejects "12a".
  if (ec != std::errc() || p != digits.data() + digits.size()) return fail("invalid syntax");
  return {v, {}};
}

bool IsTokenChar(unsigned char c) {
  return std::isalnum(c) ||
         std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// The operation name of a transport failure: "Get", "Post", ...
std::string OpName(const std::string& method) {
  // The first letter keeps its case and the rest is lowered: "DELETE" gives "Delete", and "get"
  // stays "get".
  std::string op = method;
  for (size_t i = 1; i < op.size(); ++i)
    op[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(op[i])));
  return op;
}

// True for empty text too, since find_first_not_of then finds nothing.
bool Blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

// ---- Response ----

base::Result<int> Response::CurrentPage() const {
  const Link* self = nullptr;
  for (const auto& l : links) {
    if (l.rel == "self") {
      self = &l;
      break;
    }
  }
  if (self == nullptr) return {0, Error("no self link found")};
  base::Result<http::Url> u = ParseReference(self->href);
  if (u.err) return {0, u.err};
  QueryValues q = ParseQuery(u.value.Query());
  auto it = q.find("pageNum");
  base::Result<int> n = Atoi(it == q.end() || it->second.empty() ? "" : it->second.front());
  if (n.err) return {0, Error("error getting current page: " + n.err.message())};
  return n;
}

bool Response::IsLastPage() const {
  for (const auto& l : links) {
    if (l.rel == "next") return false;
  }
  return true;
}

// ---- errors ----

bool IsNotFound(const ResponsePtr& resp, const Error& err) {
  // Do returns a Response together with a status error but a null one after a transport failure,
  // so a connection problem does not count as "not found".
  return err && resp != nullptr && resp->StatusCode() == 404;
}

namespace {

// A longer reason (an error page of a proxy, say) is shortened in messages.
constexpr size_t kMaxReasonInMessage = 1024;

std::string ShortReason(const std::string& reason) {
  if (reason.size() <= kMaxReasonInMessage) return reason;
  // The text is longer than n here, so reason[n] exists. The loop moves n back while the first
  // dropped byte is a UTF-8 continuation byte: a three-byte character starting at 1023 lowers n
  // from 1024 to 1023 and is dropped whole.
  size_t n = kMaxReasonInMessage;
  while (n > 0 && (static_cast<unsigned char>(reason[n]) & 0xC0) == 0x80) --n;  // whole UTF-8
  return reason.substr(0, n) + "... (" + std::to_string(reason.size()) + " bytes)";
}

}  // namespace

std::string ErrorResponse::Message() const {
  std::string method, url;
  int status = 0;
  if (response) {
    status = response->status_code;
    if (response->request) {
      method = response->request->method;
      url = response->request->url;
    }
  }
  return method + " " + url + ": " + std::to_string(status) + " (request " +
         base::QuoteString(ShortReason(reason)) + ") " + detail;
}

Error CheckResponse(const std::shared_ptr<http::HttpResponse>& r) {
  if (r == nullptr) return Error("no response");
  if (r->status_code >= 200 && r->status_code <= 299) return {};
  auto er = std::make_shared<ErrorResponse>();
  er->response = r;
  if (!r->body.empty()) {
    Error err;
    try {
      nlohmann::json j = nlohmann::json::parse(r->body);
      err = FromJson(j, *er);
    } catch (const std::exception& e) {
      err = Error(e.what());
    }
    if (err) {
      base::Log("DEBUG", "unmarshal error response: " + err.message());
      er->reason = r->body;
    }
  }
  std::string text = er->Message();
  return Error(std::move(text), std::move(er));
}

ErrorResponsePtr AsErrorResponse(const Error& err) {
  // The cast gives nullptr for a null detail or one of another type. The result shares ownership,
  // so it stays valid after `err` is gone.
  return std::dynamic_pointer_cast<const ErrorResponse>(err.detail());
}

// Lets a caller tell a request the service accepted from one that failed, which matters before
// repeating a call that creates something.
bool IsUndecodedAnswer(const Error& err) {
  return err && std::dynamic_pointer_cast<const UndecodedAnswer>(err.detail()) != nullptr;
}

// ---- paths and queries ----

base::Result<std::string> SetListOptions(const std::string& path, const ListOptions* opts) {
  if (opts == nullptr) return {path, {}};
  base::Result<http::Url> u = ParseReference(path);
  if (u.err) return {"", u.err};
  size_t hash = path.find('#');
  std::string fragment = hash == std::string::npos ? "" : path.substr(hash);
  std::string rest = path.substr(0, hash);
  size_t q = rest.find('?');
  std::string base = rest.substr(0, q);
  QueryValues values = ParseQuery(q == std::string::npos ? "" : rest.substr(q + 1));
  if (opts->page_num != 0) values["pageNum"] = {std::to_string(opts->page_num)};
  if (opts->items_per_page != 0) values["itemsPerPage"] = {std::to_string(opts->items_per_page)};
  std::string query = EncodeQuery(values);
  return {query.empty() ? base + fragment : base + "?" + query + fragment, {}};
}

std::string PathEscape(const std::string& value) {
  // "." and ".." would be dot segments that URL resolution removes, climbing
  // out of the path template (a delete of ".." would address the parent).
  if (value == ".") return "%2E";
  if (value == "..") return "%2E%2E";
  // "/", "?" and "#" are escaped, so a value cannot end its segment: "a/b" becomes "a%2Fb". A
  // blank becomes "%20", because "+" stands for itself in a path.
  return Escape(
      value,
      [](unsigned char c) {
        return Unreserved(c) || c == '$' || c == '&' || c == '+' || c == '=' || c == ':' ||
               c == '@';
      },
      false);
}

// ---- Client ----

std::shared_ptr<Client> Client::NewClient(http::RoundTripperPtr http_client) {
  std::shared_ptr<Client> c(new Client());
  c->http_client_ = http_client ? std::move(http_client) : http::DefaultTransport();
  c->base_url = kDefaultBaseURL;
  AttachServices(*c);
  return c;
}

Error Client::SetBaseURL(const std::string& url) {
  // A text with an "@" may hold a user name and password: errors then do not quote it.
  const bool may_hold_credentials = url.find('@') != std::string::npos;
  base::Result<http::Url> u = http::Url::Parse(url);
  if (u.err) {
    if (may_hold_credentials)
      return Error("base URL is not a valid URL (not shown: it has an \"@\")");
    return u.err;
  }
  std::string scheme = u.value.Scheme();
  if ((scheme != "http" && scheme != "https") || u.value.HostPort().empty()) {
    return Error("base URL " +
                 (may_hold_credentials ? std::string("") : base::QuoteString(url) + " ") +
                 "is not an absolute http or https URL");
  }
  if (u.value.HasUserInfo()) {
    // Credentials in the URL would show in every error text; the key pair authenticates.
    return Error("base URL must not carry a user name or password");
  }
  std::string path = u.value.Path();
  if (path == "/") {
    path = kAPIPath;  // only a host given: the API's own path on it
  } else if (path.back() != '/') {
    path += "/";
  }
  if (Error err = u.value.SetPath(path)) return err;
  base_url = u.value.String();
  return {};
}

base::Result<http::HttpRequest> Client::NewRequest(const Context* ctx, const std::string& method,
                                                   const std::string& path,
                                                   const OrderedJson* body) const {
  http::HttpRequest req;
  req.ctx = ctx;
  req.method = method.empty() ? "GET" : method;
  for (unsigned char c : req.method) {
    if (!IsTokenChar(c)) return Error("net/http: invalid method " + base::QuoteString(method));
  }
  std::string bad = BadEscape(path);
  if (!bad.empty()) {
    return Error("parse " + base::QuoteString(path) + ": invalid URL escape " +
                 base::QuoteString(bad));
  }
  base::Result<http::Url> base = http::Url::Parse(base_url);
  if (base.err) return base.err;
  base::Result<http::Url> u = base.value.Resolve(path);
  if (u.err) return u.err;
  if (body != nullptr) {
    try {
      req.body = EncodeBody(*body);
    } catch (const std::exception& e) {
      return Error(std::string("json: ") + e.what());
    }
  }
  req.url = u.value.String();
  req.request_uri = u.value.RequestURI();
  req.headers.Set("Content-Type", "application/json");
  req.headers.Set("Accept", "application/json");
  req.headers.Set("User-Agent", user_agent);
  return {std::move(req), {}};
}

base::Result<std::shared_ptr<http::HttpResponse>> Client::DoRequestWithClient(
    const Context* ctx, http::RoundTripper& http_client, const http::HttpRequest& req) {
  if (ctx == nullptr) return {nullptr, Error("nil context")};
  base::Result<std::shared_ptr<http::HttpResponse>> r;
  try {
    if (Error e = ctx->Err()) {
      r = {nullptr, e};  // stopped before the request left
    } else if (req.ctx == nullptr) {
      // `req` is const, so a request built without a context is copied to receive the one of this
      // call.
      http::HttpRequest with_ctx = req;
      with_ctx.ctx = ctx;
      r = http_client.RoundTrip(with_ctx);
    } else {
      r = http_client.RoundTrip(req);
    }
  } catch (const std::exception& e) {
    r = {nullptr, Error(e.what())};
  }
  if (!r.err && r.value == nullptr) {
    // Callers dereference the response once there is no error, so a transport that returns neither
    // must be turned into a failure.
    r.err = Error("http: RoundTripper implementation returned a nil *Response with a nil error");
  }
  if (r.err) {
    // Transport failures name the operation and the URL, as an HTTP client reports them.
    return {nullptr,
            Error(OpName(req.method) + " " + base::QuoteString(req.url) + ": " + r.err.message())};
  }
  // ErrorResponse::Message reads the method and URL from here. A request already set by the
  // transport is kept.
  if (r.value->request == nullptr) r.value->request = std::make_shared<http::HttpRequest>(req);
  return r;
}

void Client::OnRequestCompleted(
    std::function<void(const http::HttpRequest&, const http::HttpResponse&)> cb) {
  on_completed_ = std::move(cb);
}

RespErr Client::Do(const Context* ctx, const http::HttpRequest& req, const Target& target) const {
  base::Result<std::shared_ptr<http::HttpResponse>> r =
      DoRequestWithClient(ctx, *http_client_, req);
  if (r.err) return {nullptr, r.err};
  std::shared_ptr<http::HttpResponse> http = r.value;
  // Runs before the status check, so error answers are reported too, but transport failures are
  // not. It stands outside the try block below: an exception from the callback leaves Do.
  if (on_completed_) on_completed_(req, *http);
  auto resp = std::make_shared<Response>(http);
  // The Response goes back with the error so that IsNotFound can read the status.
  if (Error err = CheckResponse(http)) return {resp, err};
  // A call that wants no body succeeds even when the body was cut short.
  if (http->body_cut && (target.sink != nullptr || target.decode)) {
    // Still without a Response, but telling that the service did answer 2xx.
    return {nullptr, Error(OpName(req.method) + " " + base::QuoteString(req.url) + ": the " +
                               std::to_string(http->status_code) + " answer was cut short after " +
                               std::to_string(http->body.size()) + " bytes of its body",
                           std::make_shared<UndecodedAnswer>(http->status_code))};
  }
  // When both are set, the sink wins and nothing is decoded.
  if (target.sink != nullptr) {
    *target.sink = http->body;
  } else if (target.decode) {
    Error err;
    if (Blank(http->body)) {
      err = Error("unexpected end of JSON input");
    } else {
      try {
        // One JSON value is read; what follows it is not looked at.
        std::istringstream in(http->body);
        nlohmann::json j;
        in >> j;
        // Decoding a record stops at its first bad field and keeps the earlier ones, so after an
        // error the target may be partly filled.
        err = target.decode(j);
      } catch (const std::exception& e) {
        err = Error(e.what());
      }
    }
    // Still without a Response, but telling that the service did answer 2xx.
    if (err)
      return {nullptr, Error(err.message(), std::make_shared<UndecodedAnswer>(http->status_code))};
  }
  return {resp, {}};
}

}  // namespace korvaneombrix
