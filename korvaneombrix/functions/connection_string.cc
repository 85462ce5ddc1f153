// Function connection_string: a cluster address with a login inserted as RFC 3986 user
// information, so that passwords holding "@", ":" or "/" cannot break the address.
#include <string>
#include <vector>

#include "base/error.h"
#include "base/quote.h"
#include "korvaneombrix/functions/functions.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::FunctionResult;
using plugin::Value;

constexpr int kAddress = 0, kUsername = 1, kPassword = 2;

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// Every byte outside the unreserved set as "%XX" with upper-case hex.
std::string PercentEncode(const std::string& s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size() * 3);
  for (unsigned char c : s) {
    if (Unreserved(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

// The length of the scheme and its "://" at the start of `a` (RFC 3986: a letter, then letters,
// digits, "+", "-", "."), or 0 when there is none.
size_t SchemePrefix(const std::string& a) {
  if (a.empty() || !((a[0] >= 'A' && a[0] <= 'Z') || (a[0] >= 'a' && a[0] <= 'z'))) return 0;
  size_t i = 1;
  while (i < a.size()) {
    const char c = a[i];
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '+' || c == '-' || c == '.';
    if (!ok) break;
    ++i;
  }
  return a.compare(i, 3, "://") == 0 ? i + 3 : 0;
}

FunctionResult ConnectionString(const std::vector<Value>& args) {
  const std::string& address = args[kAddress].as_string();
  const std::string& username = args[kUsername].as_string();
  const std::string& password = args[kPassword].as_string();
  const std::string shown = base::QuoteString(address);
  const size_t start = SchemePrefix(address);
  if (start == 0)
    return {Error("address " + shown +
                  " has no scheme: give the cluster's srv_address or korvane_uri, such as "
                  "\"korvane+srv://cluster0.example.net\""),
            kAddress};
  // The authority (one host or several, comma-separated, with ports) ends at the path, the
  // query or the fragment, which stay as they are.
  const size_t end = address.find_first_of("/?#", start);
  const std::string authority =
      address.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (authority.find('@') != std::string::npos)
    return {Error("address " + shown +
                  " already holds user information: give the address without a login"),
            kAddress};
  if (authority.empty()) return {Error("address " + shown + " names no host"), kAddress};
  if (username.empty()) return {Error("username must not be empty"), kUsername};
  std::string userinfo = PercentEncode(username);
  if (!password.empty()) userinfo += ":" + PercentEncode(password);
  return Value(address.substr(0, start) + userinfo + "@" + address.substr(start));
}

}  // namespace

std::shared_ptr<plugin::Function> ConnectionStringFunction() {
  auto f = std::make_shared<plugin::Function>();
  f->parameters = {
      {.name = "address",
       .description = "The cluster's address with its scheme, such as its srv_address or "
                      "korvane_uri; one host or several, comma-separated, with ports."},
      {.name = "username", .description = "The database user's name; must not be empty."},
      {.name = "password",
       .description = "The database user's password; empty leaves the password out."},
  };
  f->return_type = plugin::Kind::String;
  f->summary = "Builds a connection string with a login";
  f->description =
      "Returns the address with the username and password inserted as user information, every "
      "character outside letters, digits and `-._~` percent-encoded with upper-case hex. The "
      "scheme, the hosts with their ports, the path and the options of the address stay as they "
      "are.";
  f->impl = ConnectionString;
  return f;
}

}  // namespace korvaneombrix
