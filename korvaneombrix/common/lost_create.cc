// Looking up an object whose create answer was lost, by its natural key.
#include "korvaneombrix/common/lost_create.h"

#include "base/log.h"
#include "base/quote.h"
#include "client/korvaneombrix/containers.h"
#include "client/korvaneombrix/database_users.h"
#include "client/korvaneombrix/project_ip_whitelist.h"
#include "client/korvaneombrix/projects.h"
#include "korvaneombrix/common/state_id.h"
#include "korvaneombrix/resources.h"

namespace korvaneombrix {
namespace {

using base::Error;

// The outcome of one natural-key lookup.
struct Found {
  bool exists = false;
  std::string id;  // the service's identifier of what was found, when it has one
  Error err;       // the lookup itself failed
};

// The host's import command for a resource of `type` (the address's name is the user's).
std::string ImportCommand(const std::string& type, const std::string& import_id) {
  return "\"tofu import " + type + ".<name> " + import_id + "\" (or terraform import)";
}

std::string CauseText(const Error& cause) {
  return cause ? cause.message() : "the service's answer did not identify the object";
}

// The lookup of a single record: a 404 means absent, `matches` checks the identity.
template <class T, class Pred>
Found Lookup(const Ret<T>& got, Pred matches) {
  if (got.err) {
    if (IsNotFound(got.resp, got.err)) return {};
    return {false, "", got.err};
  }
  return matches(got.value);
}

// The service's text and the hint that follows it (written with its capital) as two sentences,
// each ending with one full stop: the service's texts mostly bring their own.
std::string TwoSentences(const std::string& first, const std::string& second) {
  std::string s = first;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  if (!s.empty() && s.back() != '.' && s.back() != '!' && s.back() != '?') s += '.';
  return s + " " + second + ".";
}

LostCreate Decide(LostAnswer how, const Error& cause, const Found& f, const std::string& what,
                  const std::string& type, const std::string& import_id) {
  if (how == LostAnswer::kNone) return {false, "", cause};
  if (f.err) {
    return {false, "",
            Error(CauseText(cause) + "; whether " + what +
                  " was made could not be checked: " + f.err.message())};
  }
  if (!f.exists) {
    if (how == LostAnswer::kNoAnswer) return {false, "", cause};
    return {false, "",
            Error(CauseText(cause) + "; the service accepted the create, but " + what +
                  " was not found afterwards")};
  }
  if (how == LostAnswer::kUndecoded) {
    base::Log("WARN", "the answer to the create of " + what + " was lost (" + CauseText(cause) +
                          "); found it at the service and recorded it");
    return {true, f.id, {}};
  }
  return {false, "", LostCreateError(cause, what, type, import_id)};
}

}  // namespace

LostAnswer ClassifyLostAnswer(const ResponsePtr& resp, const base::Error& err,
                              bool identity_missing) {
  if (!err) return identity_missing ? LostAnswer::kUndecoded : LostAnswer::kNone;
  if (IsUndecodedAnswer(err)) return LostAnswer::kUndecoded;
  // An error status came with its Response: the service refused, nothing was made.
  if (resp != nullptr) return LostAnswer::kNone;
  return LostAnswer::kNoAnswer;
}

base::Error LostCreateError(const base::Error& cause, const std::string& what,
                            const std::string& type, const std::string& import_id) {
  return Error(CauseText(cause) + "; found " + what +
               " at the service, not in the state: if this apply made it, "
               "import it with " +
               ImportCommand(type, import_id) + ", otherwise remove it or choose another name");
}

bool AlreadyExists(const ResponsePtr& resp, const base::Error& err) {
  return err && resp != nullptr && resp->StatusCode() == 409;
}

base::Error AlreadyExistsError(const base::Error& cause, const std::string& what,
                               const std::string& type, const std::string& import_id) {
  return Error(TwoSentences(
      CauseText(cause), "That is, " + what +
                            " already exists at the service and is not in this state: to "
                            "manage it here, import it with " +
                            ImportCommand(type, import_id) + ", otherwise choose another name"));
}

base::Error ProjectExistsError(const Context* ctx, Client& c, const base::Error& cause,
                               const std::string& name) {
  auto got = c.projects->GetOneProjectByName(ctx, name);
  const std::string id = got.err || got.value.id.empty() ? "" : got.value.id;
  return AlreadyExistsError(
      cause, "project " + base::QuoteString(name) + (id.empty() ? "" : " (id " + id + ")"),
      "korvaneombrix_project", id.empty() ? "{project_id}" : id);
}

base::Error ContainerExistsError(const Context* ctx, Client& c, const base::Error& cause,
                                 const std::string& project_id, const std::string& provider,
                                 const std::string& region) {
  std::string id;
  auto listed = ListEveryPage<Container>(
      [&](const ListOptions* opts) { return c.containers->List(ctx, project_id, opts); });
  for (const Container& k : listed.err ? std::vector<Container>{} : listed.value) {
    const std::string& at = provider == "AZURE" ? k.region : k.region_name;
    if (k.provider_name == provider && (region.empty() || at == region)) id = k.id;
  }
  std::string what = "a " + provider + " network container";
  if (!region.empty()) what += " in " + region;
  what += " of project " + project_id;
  if (!id.empty()) what += " (id " + id + ")";
  return AlreadyExistsError(cause, what, "korvaneombrix_network_container",
                            project_id + "-" + (id.empty() ? "{container_id}" : id));
}

LostCreate RecoverProjectCreate(const Context* ctx, Client& c, LostAnswer how,
                                const base::Error& cause, const std::string& org_id,
                                const std::string& name) {
  if (how == LostAnswer::kNone) return {false, "", cause};
  Found f = Lookup(c.projects->GetOneProjectByName(ctx, name), [&](const Project& p) {
    const bool same = !p.id.empty() && p.name == name && (p.org_id.empty() || p.org_id == org_id);
    return Found{same, p.id, {}};
  });
  const std::string what =
      "project " + base::QuoteString(name) + (f.id.empty() ? std::string() : " (id " + f.id + ")");
  return Decide(how, cause, f, what, "korvaneombrix_project", f.id);
}

LostCreate RecoverDatabaseUserCreate(const Context* ctx, Client& c, LostAnswer how,
                                     const base::Error& cause, const std::string& project_id,
                                     const std::string& username) {
  if (how == LostAnswer::kNone) return {false, "", cause};
  Found f = Lookup(c.database_users->Get(ctx, project_id, username), [&](const DatabaseUser& u) {
    return Found{u.username == username, u.username, {}};
  });
  const std::string what =
      "database user " + base::QuoteString(username) + " of project " + project_id;
  return Decide(how, cause, f, what, "korvaneombrix_database_user", project_id + "-" + username);
}

LostCreate RecoverWhitelistCreate(const Context* ctx, Client& c, LostAnswer how,
                                  const base::Error& cause, const std::string& project_id,
                                  const std::vector<std::string>& entries) {
  if (how == LostAnswer::kNone) return {false, "", cause};
  std::vector<std::string> present;
  Found f;
  for (const std::string& key : entries) {
    Found one =
        Lookup(c.project_ip_whitelist->Get(ctx, project_id, key), [](const ProjectIPWhitelist& e) {
          return Found{!e.cidr_block.empty() || !e.ip_address.empty(), "", {}};
        });
    if (one.err) {
      f.err = one.err;
      break;
    }
    if (one.exists) present.push_back(key);
  }
  // After a 2xx every entry must be there; after a failed exchange any one that is is named.
  f.exists = !entries.empty() &&
             (how == LostAnswer::kUndecoded ? present.size() == entries.size() : !present.empty());
  std::string list;
  for (const auto& k : (how == LostAnswer::kUndecoded ? entries : present))
    list += (list.empty() ? "" : ", ") + k;
  const std::string what = "whitelist entries " + list + " of project " + project_id;
  return Decide(how, cause, f, what, "korvaneombrix_project_ip_whitelist", project_id);
}

}  // namespace korvaneombrix
