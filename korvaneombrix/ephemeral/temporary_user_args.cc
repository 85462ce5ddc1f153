// The arguments of the temporary database user and the random parts of its login.
#include "korvaneombrix/ephemeral/temporary_user_args.h"

#include <openssl/rand.h>

#include <ctime>
#include <memory>

#include "base/quote.h"
#include "plugin/timeouts.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::Schema;
using plugin::ValidationResult;
using plugin::Value;

// A validator of a text attribute by `check`; values not known yet pass.
template <class Check>
plugin::ValidateFunc TextValidator(Check check) {
  // The returned function holds its own copy of `check`, because the schema calls it after
  // `TextValidator` has returned.
  return [check](const Value& v, const std::string&) {
    ValidationResult r;
    if (v.kind() != Value::Kind::String) return r;
    if (Error e = check(v.as_string())) r.errors.push_back(e);
    return r;
  };
}

// Schema of one `roles` element. `ExpandRoles` reads the same three keys by name when the user is
// opened, so a key renamed here must be renamed there too.
std::shared_ptr<plugin::Resource> RoleBlock() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema["role_name"] = {
      .type = Kind::String, .required = true, .description = "Name of the role granted."};
  r->schema["database_name"] = {.type = Kind::String,
                                .required = true,
                                .description = "Database on which the role is granted."};
  r->schema["collection_name"] = {
      .type = Kind::String,
      .optional = true,
      .description = "Collection on which the role is granted, if only one."};
  return r;
}

// Plain ASCII ranges, so the answer does not depend on the locale, and the bytes of a non-ASCII
// character fail both this test and `Digit`.
bool Letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool Digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// `Open` reads the arguments and fills the results under these exact key names.
plugin::SchemaMap TemporaryUserSchema() {
  plugin::SchemaMap m;
  m["project_id"] = {.type = Kind::String,
                     .required = true,
                     .description = "Identifier of the project the user is made in."};
  // Arguments with defaults are also computed: the result carries the value used.
  m["database_name"] = {.type = Kind::String,
                        .optional = true,
                        .computed = true,
                        .default_value = Value("admin"),
                        .description = "Authentication database of the user."};
  // No default here: without a list, `ExpandRoles` yields no roles and the request goes out with
  // none.
  m["roles"] = {.type = Kind::List,
                .optional = true,
                .elem = RoleBlock(),
                .description = "The user's role grants.",
                .nesting = plugin::Nesting::kBlock};
  m["username_prefix"] = {
      .type = Kind::String,
      .optional = true,
      .computed = true,
      .default_value = Value("tmp-"),
      .validate_func = TextValidator(CheckUserPrefix),
      .description =
          "Start of the username, which a random part completes: letters, digits, `-`, "
          "`_` and `.`, beginning with a letter, at most 32 characters."};
  // The validator keeps only the error of `ParseUserTtl`; `Open` parses the text again for the
  // duration, which also covers a value that was unknown during validation.
  m["ttl"] = {
      .type = Kind::String,
      .optional = true,
      .computed = true,
      .default_value = Value("1h"),
      .validate_func = TextValidator([](const std::string& t) { return ParseUserTtl(t).err; }),
      .description =
          "How long the service keeps the user if it is not closed, such as "
          "`30m` or `2h`, from `1m` to `168h`."};
  m["username"] = {
      .type = Kind::String, .computed = true, .description = "Name of the user made for this run."};
  // The length in the description is written out by hand and has to follow `kUserPasswordLength`.
  m["password"] = {.type = Kind::String,
                   .computed = true,
                   .sensitive = true,
                   .description = "Random password of the user: 32 letters and digits."};
  m["expires_at"] = {.type = Kind::String,
                     .computed = true,
                     .description = "When the service removes the user, in RFC 3339 form (UTC)."};
  return m;
}

base::Result<std::chrono::seconds> ParseUserTtl(const std::string& text) {
  const std::string shown = "`ttl` = " + base::QuoteString(text);
  auto d = plugin::ParseDuration(text);
  if (d.err)
    return Error(shown +
                 " is not a duration: write it with the units h, m and s, such as \"30m\" or "
                 "\"2h\" (from 1m to 168h)");
  // The range is tested before the cast below cuts any fraction of a second, so a value slightly
  // above the maximum is refused instead of being cut down to it. Both bounds themselves pass.
  if (d.value < kMinUserTtl || d.value > kMaxUserTtl)
    return Error(shown + " is out of range: a temporary user lives from 1m to 168h");
  return {std::chrono::duration_cast<std::chrono::seconds>(d.value), {}};
}

Error CheckUserPrefix(const std::string& prefix) {
  const std::string shown = "`username_prefix` = " + base::QuoteString(prefix);
  if (prefix.empty() || !Letter(prefix[0])) return Error(shown + " must begin with a letter");
  // The random part comes on top of this limit: 32 characters of prefix and 12 of suffix give a
  // username of at most 44.
  if (prefix.size() > kMaxUserPrefixLength)
    return Error(shown + " is longer than " + std::to_string(kMaxUserPrefixLength) + " characters");
  for (char c : prefix) {
    if (!Letter(c) && !Digit(c) && c != '-' && c != '_' && c != '.')
      return Error(shown + " may hold only letters, digits, \"-\", \"_\" and \".\"");
  }
  return {};
}

base::Result<std::string> RandomText(size_t n, const std::string& alphabet) {
  // An empty alphabet would divide by zero below, and one of more than 256 characters would make
  // `limit` 0, so that every byte is dropped and the loop never ends.
  if (alphabet.empty() || alphabet.size() > 256) return Error("no alphabet to draw from");
  // Bytes at or above the largest multiple of the alphabet's size are dropped, so that every
  // character is equally likely.
  const size_t limit = 256 - 256 % alphabet.size();
  std::string out;
  out.reserve(n);
  unsigned char buf[64];
  // Dropped bytes can leave a batch short, so new batches are drawn until `n` characters are
  // there.
  while (out.size() < n) {
    if (RAND_bytes(buf, sizeof buf) != 1) return Error("the cryptographic random generator failed");
    for (unsigned char b : buf) {
      if (out.size() == n) break;
      // With 36 characters `limit` is 252: byte 250 gives index 34, while 252 to 255 are dropped,
      // as they would favour the first four characters.
      if (b < limit) out.push_back(alphabet[b % alphabet.size()]);
    }
  }
  return {out, {}};
}

std::string Rfc3339Utc(std::chrono::system_clock::time_point t) {
  // The floor settles the rounding, which `to_time_t` leaves to the library: 15:04:05.9 becomes
  // 15:04:05, never a later second.
  const std::time_t secs =
      std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(t));
  std::tm tm{};
  // Fills the caller's own `tm`, so concurrent opens share no static buffer as they would with
  // `gmtime`.
  gmtime_r(&secs, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

}  // namespace korvaneombrix
