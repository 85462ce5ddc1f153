#pragma once
// The arguments of korvaneombrix_temporary_database_user: its schema, the checks of `ttl` and
// `username_prefix`, and the random parts of a new login.

#include <chrono>
#include <string>

#include "base/error.h"
#include "plugin/schema.h"

namespace korvaneombrix {

// The shortest and the longest lifetime a temporary user may be given.
inline constexpr std::chrono::minutes kMinUserTtl{1};
inline constexpr std::chrono::hours kMaxUserTtl{168};
// The length of the random part of a temporary user's name, and of its password.
inline constexpr size_t kUserSuffixLength = 12;
inline constexpr size_t kUserPasswordLength = 32;
// The longest username prefix.
inline constexpr size_t kMaxUserPrefixLength = 32;

// The arguments (project_id, database_name, roles, username_prefix, ttl) and the results
// (username, password, expires_at).
plugin::SchemaMap TemporaryUserSchema();

// The lifetime `text` gives ("30m", "2h", "1h30m"), from kMinUserTtl to kMaxUserTtl inclusive;
// else an error naming `ttl` and the text.
base::Result<std::chrono::seconds> ParseUserTtl(const std::string& text);

// Nothing when `prefix` may start a username: letters, digits, "-", "_" and ".", beginning
// with a letter, at most kMaxUserPrefixLength characters; else an error naming
// `username_prefix` and the text.
base::Error CheckUserPrefix(const std::string& prefix);

// `n` characters drawn uniformly from `alphabet` with the cryptographic generator; an error
// when the generator fails.
base::Result<std::string> RandomText(size_t n, const std::string& alphabet);

// The time in RFC 3339 form, UTC, to the second: "2026-01-02T15:04:05Z".
std::string Rfc3339Utc(std::chrono::system_clock::time_point t);

}  // namespace korvaneombrix
