#pragma once
// The attributes of a database user, declared once: the schemas of the resource and of its data
// sources, the create and update bodies and what a read records all come from this table.

#include "client/korvaneombrix/database_users.h"
#include "plugin/binding.h"
#include "plugin/schema.h"

namespace korvaneombrix {

// The binding of the database user record.
const plugin::Binding<DatabaseUser>& DatabaseUserBinding();

// The schema of a data source of the user record: every attribute the service returns (no
// password, no password version), computed, then the data source's own `lookup` arguments.
plugin::SchemaMap DatabaseUserDataSourceSchema(const plugin::SchemaMap& lookup = {});

}  // namespace korvaneombrix
