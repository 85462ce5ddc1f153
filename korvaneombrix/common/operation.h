#pragma once
// The kit every operation is written with: the configured client handed in (or the operation
// refused in one place), a record's fields written into state with one error text, and one way
// to prefix an operation's error.

#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "client/korvaneombrix/korvaneombrix.h"
#include "plugin/clock.h"
#include "plugin/resource_data.h"
#include "plugin/schema.h"
#include "plugin/value.h"

namespace korvaneombrix {

// The provider value that configure builds: the API client, and the clock that waits run on.
struct Configured {
  std::shared_ptr<Client> client;
  plugin::Clock* clock = plugin::Clock::Real();
};

// An operation body (create, read, update, delete, a data source's read) given the client.
using OperationBody = base::Error (*)(const Context* ctx, plugin::ResourceData& d, Client& c);
// An operation body that waits, given the clock of its waits as well.
using WaitingOperationBody = base::Error (*)(const Context* ctx, plugin::ResourceData& d, Client& c,
                                             plugin::Clock& clock);
// An importer body given the client.
using ImportOperationBody = plugin::ImportResult (*)(const Context* ctx,
                                                     std::shared_ptr<plugin::ResourceData> d,
                                                     Client& c);

// The framework's operation around `op`: refused with NotConfigured() before configure.
plugin::CrudFunc Operation(OperationBody op);
plugin::CrudFunc Operation(WaitingOperationBody op);
plugin::ImportFunc Operation(ImportOperationBody op);

// The error of an operation that runs before the provider was configured.
base::Error NotConfigured();

// "<prefix>: <cause>", keeping the cause's detail (e.g. the service's error answer).
base::Error Prefixed(const std::string& prefix, const base::Error& cause);

// One attribute and the value to write into it.
struct FieldValue {
  const char* name;
  plugin::Value value;
};
// Writes the fields in order; the first failure as
// "error setting `<name>` for <what>: <cause>", where `what` names the object, e.g.
// "project (5a0a1e7e)".
base::Error SetFields(plugin::ResourceData& d, const std::string& what,
                      const std::vector<FieldValue>& fields);

}  // namespace korvaneombrix
