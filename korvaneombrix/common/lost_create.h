#pragma once
// A create whose answer was lost: the service may have made the object while the
// provider never learnt it. The object is looked up by its natural key; after a 2xx
// it is recorded, after a failed exchange it is named with the import command that
// brings it under management (never adopted silently, it may be someone else's).

#include <string>
#include <vector>

#include "base/error.h"
#include "client/korvaneombrix/korvaneombrix.h"

namespace korvaneombrix {

// How the answer to a create went missing, if it did.
enum class LostAnswer {
  kNone,       // answered normally, or refused with an error status: nothing to look for
  kUndecoded,  // a 2xx with an empty, cut or foreign body: the object was made
  kNoAnswer,   // the exchange failed (e.g. a reset after sending): the object may exist
};

// Classifies a create's result; `identity_missing` tells that the decoded answer lacks the
// object's identity (e.g. an empty id in a `{}` answer).
LostAnswer ClassifyLostAnswer(const ResponsePtr& resp, const base::Error& err,
                              bool identity_missing);

// What the lookup after a lost answer decided.
struct LostCreate {
  bool adopt = false;  // the object was found after a 2xx: record it as created
  std::string id;      // the service's identifier of the object found (projects), or ""
  base::Error err;     // when not adopting: the error the create returns
};

// A lost project create: looks the project up by name (and organisation).
LostCreate RecoverProjectCreate(const Context* ctx, Client& c, LostAnswer how,
                                const base::Error& cause, const std::string& org_id,
                                const std::string& name);
// A lost database user create: looks the user up by project and username.
LostCreate RecoverDatabaseUserCreate(const Context* ctx, Client& c, LostAnswer how,
                                     const base::Error& cause, const std::string& project_id,
                                     const std::string& username);
// A lost whitelist create: looks up each entry (CIDR block or IP address) of the request.
LostCreate RecoverWhitelistCreate(const Context* ctx, Client& c, LostAnswer how,
                                  const base::Error& cause, const std::string& project_id,
                                  const std::vector<std::string>& entries);

// The error after a failed exchange when `what` exists at the service: names it and gives
// the import command for `type` with `import_id`.
base::Error LostCreateError(const base::Error& cause, const std::string& what,
                            const std::string& type, const std::string& import_id);

// True when the service refused a create with 409 Conflict: the object exists already.
bool AlreadyExists(const ResponsePtr& resp, const base::Error& err);

// The error of a create refused because `what` already exists at the service: names it and
// gives the import command for `type` with `import_id`.
base::Error AlreadyExistsError(const base::Error& cause, const std::string& what,
                               const std::string& type, const std::string& import_id);

// AlreadyExistsError for a project named `name`: looks the project up for its identifier.
base::Error ProjectExistsError(const Context* ctx, Client& c, const base::Error& cause,
                               const std::string& name);
// AlreadyExistsError for a network container of `provider` (and AWS or Azure region) in a
// project: looks the container up for its identifier.
base::Error ContainerExistsError(const Context* ctx, Client& c, const base::Error& cause,
                                 const std::string& project_id, const std::string& provider,
                                 const std::string& region);

}  // namespace korvaneombrix
