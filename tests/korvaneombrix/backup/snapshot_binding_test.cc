// The snapshot's attribute table: schemas, the create request, the read and what a change
// plans, each derived from the one table.
#include "korvaneombrix/backup/snapshot_binding.h"

#include <gtest/gtest.h>

#include "plugin/plan.h"
#include "plugin/type.h"

namespace korvaneombrix {
namespace {

using plugin::Field;
using plugin::Kind;
using plugin::ResourceData;
using plugin::SchemaMap;
using plugin::Value;
using plugin::ValueMap;

// Together the two tables must match the whole resource schema, 4 + 9 = 13 attributes, so a new
// attribute fails Schemas until it is listed. EveryWrittenChangeReplaces changes each entry of
// this one in turn.
const char* kWritten[] = {"project_id", "cluster_name", "description", "retention_in_days"};
const char* kComputed[] = {"snapshot_id",     "created_at",         "expires_at",
                           "master_key_uuid", "korvaned_version",   "snapshot_type",
                           "status",          "storage_size_bytes", "type"};

// An object of `schema` with every attribute null but those in `m`.
Value Object(const SchemaMap& schema, ValueMap m) {
  // Keys already in `m` are kept, because emplace does not overwrite.
  for (const auto& [name, s] : schema) m.emplace(name, Value::Null());
  return Value(std::move(m));
}

// Each attribute gets a value of its own, so a field that is left out or swapped with another
// shows up in the comparisons. The dates agree with the retention: from May 1 to May 4 is 3 days.
SnapshotRecord Answer() {
  SnapshotRecord r;
  r.id = "5f1a2b3c4d5e6f7a8b9c0d1e";
  r.retention_in_days = 3;
  r.created_at = "2024-05-01T02:00:00Z";
  r.expires_at = "2024-05-04T02:00:00Z";
  r.description = "nightly";
  r.master_key_uuid = "k-1";
  r.korvaned_version = "7.0.2";
  r.snapshot_type = "onDemand";
  r.status = "completed";
  // The value is 5 * 2^30. Cut to 32 bits it would read 1073741824, so the comparison in
  // FlattenReadsEveryAttribute fails if the size is narrowed on the way.
  r.storage_size_bytes = 5368709120;  // past 32 bits
  r.type = "replicaSet";
  r.project_id = "5a0a1e7e0f2912c554080adc";
  r.cluster_name = "orders";
  return r;
}

TEST(SnapshotBinding, Schemas) {
  const SchemaMap rs = SnapshotBinding().ResourceSchema();
  EXPECT_EQ(rs.size(), std::size(kWritten) + std::size(kComputed));
  for (const char* k : kWritten) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(rs.at(k).required && rs.at(k).force_new);
  }
  for (const char* k : kComputed) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(rs.at(k).computed && !rs.at(k).optional && !rs.at(k).required);
  }
  for (const auto& [name, s] : rs) EXPECT_FALSE(s.description.empty()) << name;
  EXPECT_EQ(rs.at("storage_size_bytes").type, Kind::Int);
  EXPECT_EQ(rs.at("retention_in_days").type, Kind::Int);

  // The roles are turned round here: snapshot_id, computed in the resource, is the required lookup
  // key, and the attributes written in the resource are only read.
  const SchemaMap ds = SnapshotBinding().DataSourceSchema(
      {{"snapshot_id", {.type = Kind::String, .required = true, .description = "d"}}});
  EXPECT_TRUE(ds.at("snapshot_id").required);
  for (const char* k : {"project_id", "description", "retention_in_days", "status"}) {
    SCOPED_TRACE(k);
    // force_new must be gone too, since a data source has nothing to replace.
    EXPECT_TRUE(ds.at(k).computed && !ds.at(k).required && !ds.at(k).force_new);
  }
}

TEST(SnapshotBinding, RetentionIsAtLeastOneDay) {
  // 0 and 1 are the two sides of the limit. The message repeats the attribute's name and the
  // refused value, as the -2 shows.
  EXPECT_EQ(ValidateRetentionDays(Value(0), "retention_in_days").errors.size(), 1u);
  EXPECT_EQ(ValidateRetentionDays(Value(-2), "retention_in_days").errors[0].message(),
            "retention_in_days must be at least 1 (days), got -2");
  EXPECT_TRUE(ValidateRetentionDays(Value(1), "retention_in_days").errors.empty());
}

TEST(SnapshotBinding, ExpandSendsWhatIsWritten) {
  const SchemaMap schema = plugin::WithImplicitId(SnapshotBinding().ResourceSchema());
  struct Case {
    const char* what;
    ValueMap planned;
    std::string description;
    int64_t retention;
  };
  // Values that are null or unknown go into the record as an empty text and 0. A retention of 0
  // cannot be confused with a written one, because ValidateRetentionDays refuses it.
  const Case cases[] = {
      {"written",
       {{"project_id", "p"}, {"cluster_name", "c"}, {"description", "d"}, {"retention_in_days", 4}},
       "d",
       4},
      {"not written", {{"project_id", "p"}, {"cluster_name", "c"}}, "", 0},
      {"not known yet",
       {{"project_id", "p"},
        {"cluster_name", "c"},
        {"description", Value::Unknown()},
        {"retention_in_days", Value::Unknown()}},
       "",
       0},
      // Computed values in the plan are never sent.
      {"computed",
       {{"project_id", "p"}, {"cluster_name", "c"}, {"snapshot_id", "s"}, {"status", "queued"}},
       "",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The prior state is null, as in a create, so Expand can take values only from the plan.
    ResourceData d(&schema, Value(), Object(schema, c.planned));
    auto got = SnapshotBinding().Expand(d);
    ASSERT_TRUE(got.ok()) << got.err.message();
    EXPECT_EQ(got.value.project_id, "p");
    EXPECT_EQ(got.value.cluster_name, "c");
    EXPECT_EQ(got.value.description, c.description);
    EXPECT_EQ(got.value.retention_in_days, c.retention);
    // In the "computed" case the plan does hold a snapshot_id and a status, so these checks prove
    // that Expand skips them.
    EXPECT_EQ(got.value.id, "");
    EXPECT_EQ(got.value.status, "");
  }
}

TEST(SnapshotBinding, FlattenReadsEveryAttribute) {
  const SchemaMap schema = plugin::WithImplicitId(SnapshotBinding().ResourceSchema());
  // Only the identifier is in the state, so the other values read back must come from Flatten.
  ResourceData d(&schema, Object(schema, {{"id", "x"}}), Value());
  ASSERT_FALSE(SnapshotBinding().Flatten(Answer(), d, "snapshot (s)"));
  const Value st = d.State();
  const ValueMap want{{"project_id", "5a0a1e7e0f2912c554080adc"},
                      {"cluster_name", "orders"},
                      {"description", "nightly"},
                      {"retention_in_days", 3},
                      {"snapshot_id", "5f1a2b3c4d5e6f7a8b9c0d1e"},
                      {"created_at", "2024-05-01T02:00:00Z"},
                      {"expires_at", "2024-05-04T02:00:00Z"},
                      {"master_key_uuid", "k-1"},
                      {"korvaned_version", "7.0.2"},
                      {"snapshot_type", "onDemand"},
                      {"status", "completed"},
                      {"storage_size_bytes", 5368709120},
                      {"type", "replicaSet"}};
  for (const auto& [name, v] : want) EXPECT_EQ(Field(st, name), v) << name;
  // The comparison works both ways: the loop above finds missing or wrong attributes, this one
  // also finds any that are not expected.
  EXPECT_EQ(SnapshotBinding().FlattenObject(Answer()), want);

  // Zero values are recorded as such; an answer without the retention records none.
  SnapshotRecord empty;
  // A fresh ResourceData is needed, or values from the first Flatten could stand in for the ones
  // this record fails to write.
  ResourceData z(&schema, Object(schema, {{"id", "x"}}), Value());
  ASSERT_FALSE(SnapshotBinding().Flatten(empty, z, "snapshot (s)"));
  EXPECT_EQ(Field(z.State(), "description"), Value(""));
  EXPECT_EQ(Field(z.State(), "storage_size_bytes"), Value(0));
  // The retention is the exception among the numbers: unset it becomes null, while the storage
  // size is recorded as 0. A retention of 0 would be a value that the validator refuses.
  EXPECT_TRUE(Field(z.State(), "retention_in_days").is_null());
}

// The service cannot change a snapshot: a change of any written attribute plans a new one,
// and a computed value the service changes plans nothing at all.
TEST(SnapshotBinding, EveryWrittenChangeReplaces) {
  const SchemaMap schema = plugin::WithImplicitId(SnapshotBinding().ResourceSchema());
  ValueMap prior = SnapshotBinding().FlattenObject(Answer());
  // FlattenObject gives no "id", which the schema with the implicit id expects in a prior state.
  prior["id"] = "x";
  ValueMap config;
  for (const char* k : kWritten) config[k] = prior[k];
  for (const char* k : kWritten) {
    SCOPED_TRACE(k);
    ValueMap changed = config;
    // The retention is a number, so it needs a changed number: 9 against the 3 in the state. The
    // other three are texts.
    changed[k] = std::string(k) == "retention_in_days" ? Value(9) : Value("other");
    plugin::PlanResult p = plugin::PlanChange(schema, Value(prior), Object(schema, changed));
    ASSERT_FALSE(p.err) << p.err.message();
    std::vector<std::string> replaced;  // the identifier is recomputed with the object
    for (const auto& path : p.requires_replace)
      if (path[0].name != "id") replaced.push_back(path[0].name);
    EXPECT_EQ(replaced, std::vector<std::string>{k});
  }
  plugin::PlanResult same = plugin::PlanChange(schema, Value(prior), Object(schema, config));
  ASSERT_FALSE(same.err) << same.err.message();
  EXPECT_TRUE(same.requires_replace.empty());
  // Comparing the whole object shows that the computed values keep what the state has and do not
  // turn unknown when nothing written has changed.
  EXPECT_EQ(same.planned, Value(prior));
}

}  // namespace
}  // namespace korvaneombrix
