// Ephemeral korvaneombrix_temporary_database_user: a database user made when a run opens it and
// deleted when the run closes it, with an expiry date at the service in case the close never
// comes.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/log.h"
#include "base/quote.h"
#include "client/korvaneombrix/database_users.h"
#include "korvaneombrix/common/lost_create.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/ephemeral/ephemeral_resources.h"
#include "korvaneombrix/ephemeral/temporary_user_args.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::ErrorNote;
using plugin::Field;
using plugin::Notes;
using plugin::Value;
using plugin::ValueMap;

constexpr const char* kSuffixAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr const char* kPasswordAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// What Close needs to find the user again; never the password.
struct Handle {
  std::string project_id, username, database_name, expires_at;
};

std::string EncodeHandle(const Handle& h) {
  return nlohmann::json{{"project_id", h.project_id},
                        {"username", h.username},
                        {"database_name", h.database_name},
                        {"expires_at", h.expires_at}}
      .dump();
}

bool DecodeHandle(const std::string& text, Handle* h) {
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) return false;
  auto get = [&j](const char* k) {
    auto it = j.find(k);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  *h = {get("project_id"), get("username"), get("database_name"), get("expires_at")};
  return !h->project_id.empty() && !h->username.empty();
}

Client* ClientOf(const plugin::Meta& meta) {
  const auto* p = static_cast<const Configured*>(meta.get());
  return p != nullptr ? p->client.get() : nullptr;
}

std::vector<Role> ExpandRoles(const Value& roles) {
  std::vector<Role> out;
  if (roles.kind() != Value::Kind::List) return out;
  for (const Value& b : roles.as_list()) {
    out.push_back(Role{Field(b, "role_name").as_string(), Field(b, "database_name").as_string(),
                       Field(b, "collection_name").as_string()});
  }
  return out;
}

std::string Who(const Handle& h) {
  return "database user " + base::QuoteString(h.username) + " of project " + h.project_id;
}

// Makes the user. The name is this open's own (random), so a user of that name found after a
// lost answer, or a refusal because it exists, is the one a retried request already made.
Error CreateUser(const Context* ctx, Client& c, const DatabaseUser& req) {
  auto created = c.database_users->Create(ctx, req.group_id, req);
  const LostAnswer how =
      ClassifyLostAnswer(created.resp, created.err, created.value.username.empty());
  if (how == LostAnswer::kNone && !AlreadyExists(created.resp, created.err)) return created.err;
  auto found = c.database_users->Get(ctx, req.group_id, req.username);
  if (!found.err && found.value.username == req.username) return {};
  if (created.err) return created.err;
  return found.err ? found.err : Error("the service answered without the user it made");
}

plugin::EphemeralOpenResult Open(const WallClock& now, const Context* ctx, const Value& cfg,
                                 const plugin::Meta& meta) {
  plugin::EphemeralOpenResult r;
  auto fail = [&r](const std::string& summary, const Error& e) {
    r.notes.push_back(ErrorNote(summary, e.message()));
    return r;
  };
  const std::string prefix = Field(cfg, "username_prefix").as_string();
  if (Error e = CheckUserPrefix(prefix)) return fail("Invalid username_prefix", e);
  auto ttl = ParseUserTtl(Field(cfg, "ttl").as_string());
  if (ttl.err) return fail("Invalid ttl", ttl.err);
  Client* c = ClientOf(meta);
  if (c == nullptr) return fail("Cannot open a temporary database user", NotConfigured());

  auto suffix = RandomText(kUserSuffixLength, kSuffixAlphabet);
  auto password = RandomText(kUserPasswordLength, kPasswordAlphabet);
  if (suffix.err || password.err)
    return fail("Cannot open a temporary database user", suffix.err ? suffix.err : password.err);

  Handle h{Field(cfg, "project_id").as_string(), prefix + suffix.value,
           Field(cfg, "database_name").as_string(), Rfc3339Utc(now() + ttl.value)};
  DatabaseUser req;
  req.group_id = h.project_id;
  req.username = h.username;
  req.password = password.value;
  req.database_name = h.database_name;
  req.roles = ExpandRoles(Field(cfg, "roles"));
  req.delete_after_date = h.expires_at;
  // The name stays out of the log: it would tie the log to the login.
  if (base::VerboseLogEnabled())
    base::Log("DEBUG", "opening a temporary database user of project " + h.project_id + " until " +
                           h.expires_at);
  if (Error e = CreateUser(ctx, *c, req)) {
    // The user may exist all the same: the close that follows a failed open deletes it.
    r.private_data = EncodeHandle(h);
    return fail("Cannot open a temporary database user", Prefixed("error creating " + Who(h), e));
  }
  r.result = Value(ValueMap{{"username", Value(h.username)},
                            {"password", Value(password.value)},
                            {"expires_at", Value(h.expires_at)}});
  r.private_data = EncodeHandle(h);
  return r;
}

Notes Close(const Context* ctx, const std::string& private_data, const plugin::Meta& meta) {
  Handle h;
  if (!DecodeHandle(private_data, &h))
    return {plugin::WarningNote("Temporary database user not deleted",
                                "the host handed back no record of the user to delete")};
  auto warn = [&h](const std::string& why) {
    return Notes{plugin::WarningNote(
        "Temporary database user not deleted",
        "deleting " + Who(h) + " failed: " + why + "; the service removes it at " + h.expires_at)};
  };
  Client* c = ClientOf(meta);
  if (c == nullptr) return warn(NotConfigured().message());
  auto res = c->database_users->Delete(ctx, h.project_id, h.username);
  if (IsNotFound(res.resp, res.err)) return {};  // already gone: the goal is reached
  if (res.err) return warn(res.err.message());
  return {};
}

}  // namespace

std::shared_ptr<plugin::EphemeralResource> EphemeralTemporaryDatabaseUser(WallClock now) {
  auto e = std::make_shared<plugin::EphemeralResource>();
  e->schema = TemporaryUserSchema();
  e->open = [now = std::move(now)](const Context* ctx, const Value& cfg, const plugin::Meta& m) {
    return Open(now, ctx, cfg, m);
  };
  e->close = Close;
  return e;
}

}  // namespace korvaneombrix
