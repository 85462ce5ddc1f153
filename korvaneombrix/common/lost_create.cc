// Looking up an object whose create answer was lost, by its natural key.
#include "korvaneombrix/common/lost_create.h"

#include "base/log.h"
#include "base/quote.h"
#include "client/korvaneombrix/containers.h"
#include "client/korvaneombrix/database_users.h"
#include "client/korvaneombrix/project_ip_whitelist.h"
#include "client/korvaneombrix/projects.h"
#include "korvaneombrix/common/state_id.h"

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
std::string importCommand(const std::string& type, const std::string& import_id) {
  return "\"tofu import " + type + ".<name> " + import_id + "\" (or terraform import)";
}

// `cause` is empty when the create reported no error but its answer lacked the identity; the
// fallback text keeps messages from starting blank.
std::string causeText(const Error& cause) {
  return cause ? cause.message() : "the service's answer did not identify the object";
}

// The lookup of a single record: a 404 means absent, `matches` checks the identity.
template <class T, class Pred>
Found lookup(const Ret<T>& got, Pred matches) {
  // Keeps a failed lookup apart from absence: a 404 gives an empty Found, while any other error
  // goes into `err`, so decide does not call an object missing when the check itself failed.
  if (got.err) {
    if (IsNotFound(got.resp, got.err)) return {};
    return {false, "", got.err};
  }
  return matches(got.value);
}

// Turns the kind of lost answer and the lookup's outcome into the final result. Only an accepted
// create whose object is found counts as recovered; the other paths return false. The lookup error
// is tested before `exists`, which settles nothing when the check failed.
LostCreate decide(LostAnswer how, const Error& cause, const Found& f, const std::string& what,
                  const std::string& type, const std::string& import_id) {
  if (how == LostAnswer::kNone) return {false, "", cause};
  if (f.err) {
    return {false, "",
            Error(causeText(cause) + "; whether " + what +
                  " was made could not be checked: " + f.err.message())};
  }
  if (!f.exists) {
    // With no answer and no object found, nothing suggests the create took effect, so the original
    // error goes back unchanged.
    if (how == LostAnswer::kNoAnswer) return {false, "", cause};
    return {false, "",
            Error(causeText(cause) + "; the service accepted the create, but " + what +
                  " was not found afterwards")};
  }
  // kUndecoded means the service accepted the create, so the object found under its natural key is
  // taken as the one just made.
  if (how == LostAnswer::kUndecoded) {
    base::Log("WARN", "the answer to the create of " + what + " was lost (" + causeText(cause) +
                          "); found it at the service and recorded it");
    return {true, f.id, {}};
  }
  // Without an answer, the object may have been there before this create, so it is not adopted;
  // the error leaves that decision to the user.
  return {false, "", lostCreateError(cause, what, type, import_id)};
}

}  // namespace

// The order of the tests matters. Without an error, the answer is lost only if the identity is
// missing; an undecoded answer is recognised before `resp` is looked at, because only after that
// does a Response mean a refusal. What remains is an exchange without an answer, where the create
// may or may not have happened.
LostAnswer lostAnswer(const ResponsePtr& resp, const base::Error& err, bool identity_missing) {
  if (!err) return identity_missing ? LostAnswer::kUndecoded : LostAnswer::kNone;
  if (IsUndecodedAnswer(err)) return LostAnswer::kUndecoded;
  // An error status came with its Response: the service refused, nothing was made.
  if (resp != nullptr) return LostAnswer::kNone;
  return LostAnswer::kNoAnswer;
}

base::Error lostCreateError(const base::Error& cause, const std::string& what,
                            const std::string& type, const std::string& import_id) {
  return Error(causeText(cause) + "; found " + what +
               " at the service, not in the state: if this apply made it, "
               "import it with " +
               importCommand(type, import_id) + ", otherwise remove it or choose another name");
}

// Status 409 is HTTP's conflict. An error without a Response has no status to compare and does not
// count.
bool alreadyExists(const ResponsePtr& resp, const base::Error& err) {
  return err && resp != nullptr && resp->StatusCode() == 409;
}

base::Error alreadyExistsError(const base::Error& cause, const std::string& what,
                               const std::string& type, const std::string& import_id) {
  return Error(causeText(cause) + "; " + what +
               " already exists at the service and is not in this state: to manage it here, "
               "import it with " +
               importCommand(type, import_id) + ", otherwise choose another name");
}

// Looks the project up only to put its id into the message. If that fails, the lookup's own error
// is dropped and the import command shows `{project_id}` instead.
base::Error projectExistsError(const Context* ctx, Client& c, const base::Error& cause,
                               const std::string& name) {
  auto got = c.Projects->GetOneProjectByName(ctx, name);
  const std::string id = got.err || got.value.ID.empty() ? "" : got.value.ID;
  return alreadyExistsError(
      cause, "project " + base::QuoteString(name) + (id.empty() ? "" : " (id " + id + ")"),
      "korvaneombrix_project", id.empty() ? "{project_id}" : id);
}

base::Error containerExistsError(const Context* ctx, Client& c, const base::Error& cause,
                                 const std::string& projectID, const std::string& provider,
                                 const std::string& region) {
  std::string id;
  auto listed = c.Containers->List(ctx, projectID, nullptr);
  // A failed listing is treated as an empty one, so the caller still gets the "already exists"
  // error, with `{container_id}` in place of the id.
  for (const Container& k : listed.err ? std::vector<Container>{} : listed.value) {
    const std::string& at = provider == "AZURE" ? k.Region : k.RegionName;
    // An empty `region` matches any container of the provider; when several match, the last one
    // listed gives the id.
    if (k.ProviderName == provider && (region.empty() || at == region)) id = k.ID;
  }
  std::string what = "a " + provider + " network container";
  if (!region.empty()) what += " in " + region;
  what += " of project " + projectID;
  if (!id.empty()) what += " (id " + id + ")";
  return alreadyExistsError(cause, what, "korvaneombrix_network_container",
                            projectID + "-" + (id.empty() ? "{container_id}" : id));
}

LostCreate recoverProjectCreate(const Context* ctx, Client& c, LostAnswer how,
                                const base::Error& cause, const std::string& orgID,
                                const std::string& name) {
  // Returns before the lookup, so a plain refusal costs no further request.
  if (how == LostAnswer::kNone) return {false, "", cause};
  Found f = lookup(c.Projects->GetOneProjectByName(ctx, name), [&](const Project& p) {
    // The organization is compared only when the answer carries one; an empty OrgID does not rule
    // the project out.
    const bool same = !p.ID.empty() && p.Name == name && (p.OrgID.empty() || p.OrgID == orgID);
    return Found{same, p.ID, {}};
  });
  const std::string what =
      "project " + base::QuoteString(name) + (f.id.empty() ? std::string() : " (id " + f.id + ")");
  return decide(how, cause, f, what, "korvaneombrix_project", f.id);
}

// The username is both the lookup key and the recorded id, while the import command needs it
// joined to the project: project "p1" and user "app" give "p1-app".
LostCreate recoverDatabaseUserCreate(const Context* ctx, Client& c, LostAnswer how,
                                     const base::Error& cause, const std::string& projectID,
                                     const std::string& username) {
  if (how == LostAnswer::kNone) return {false, "", cause};
  Found f = lookup(c.DatabaseUsers->Get(ctx, projectID, username), [&](const DatabaseUser& u) {
    return Found{u.Username == username, u.Username, {}};
  });
  const std::string what =
      "database user " + base::QuoteString(username) + " of project " + projectID;
  return decide(how, cause, f, what, "korvaneombrix_database_user", projectID + "-" + username);
}

// Looks up each entry by its own key and folds the results into one Found for decide. `f.id` is
// not filled in, so a recovered result carries an empty id.
LostCreate recoverWhitelistCreate(const Context* ctx, Client& c, LostAnswer how,
                                  const base::Error& cause, const std::string& projectID,
                                  const std::vector<std::string>& entries) {
  if (how == LostAnswer::kNone) return {false, "", cause};
  std::vector<std::string> present;
  Found f;
  for (const std::string& key : entries) {
    Found one =
        lookup(c.ProjectIPWhitelist->Get(ctx, projectID, key), [](const ProjectIPWhitelist& e) {
          return Found{!e.CIDRBlock.empty() || !e.IPAddress.empty(), "", {}};
        });
    if (one.err) {
      // One failed check leaves the whole set undecided: decide reports this error whatever
      // entries were already found.
      f.err = one.err;
      break;
    }
    if (one.exists) present.push_back(key);
  }
  // After a 2xx every entry must be there; after a failed exchange any one that is is named.
  f.exists = !entries.empty() &&
             (how == LostAnswer::kUndecoded ? present.size() == entries.size() : !present.empty());
  std::string list;
  // With three entries requested and two present, kUndecoded reports all three as not found, while
  // kNoAnswer names just the two that are there, to be imported or removed.
  for (const auto& k : (how == LostAnswer::kUndecoded ? entries : present))
    list += (list.empty() ? "" : ", ") + k;
  const std::string what = "whitelist entries " + list + " of project " + projectID;
  return decide(how, cause, f, what, "korvaneombrix_project_ip_whitelist", projectID);
}

}  // namespace korvaneombrix
