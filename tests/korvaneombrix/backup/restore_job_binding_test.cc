// The restore job's attribute table: schemas, the create request, the read (the delivery map
// among them) and what a change plans, each derived from the one table.
#include "korvaneombrix/backup/restore_job_binding.h"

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
using plugin::ValueList;
using plugin::ValueMap;

// Schemas compares the schema's size with this table plus the next, 4 + 8 = 12, so an attribute
// added to the binding fails there until it is listed in one of them. EveryWrittenChangeReplaces
// also walks this table, so a new entry needs a changed value of its own kind there.
const char* kWritten[] = {"project_id", "cluster_name", "snapshot_id", "delivery_type"};
const char* kComputed[] = {"delivery_url", "cancelled",   "created_at", "expired",
                           "expires_at",   "finished_at", "timestamp",  "snapshot_restore_job_id"};

// emplace leaves a key that is already present alone, so the values in `m` win and only the
// missing attributes become null. The map is taken by value, so the caller's copy stays as it was.
Value Object(const SchemaMap& schema, ValueMap m) {
  for (const auto& [name, s] : schema) m.emplace(name, Value::Null());
  return Value(std::move(m));
}

// The target project differs from the job's own project only in its last digit (...0add against
// ...0adc), so a binding that mixes up the two fields fails the comparisons. The address and the
// expiry stay unset; the view test relies on the empty address.
RestoreJobRecord Automated() {
  RestoreJobRecord r;
  r.id = "6a1b2c3d4e5f6a7b8c9d0e1f";
  r.snapshot_id = "5f1a2b3c4d5e6f7a8b9c0d1e";
  r.delivery_type = "automated";
  r.target_cluster_name = "target";
  r.target_group_id = "5a0a1e7e0f2912c554080add";
  r.created_at = "2024-05-01T03:00:00Z";
  r.finished_at = "2024-05-01T03:20:00Z";
  r.timestamp = "2024-05-01T02:00:00Z";
  r.project_id = "5a0a1e7e0f2912c554080adc";
  r.cluster_name = "orders";
  return r;
}

RestoreJobRecord Download() {
  RestoreJobRecord r = Automated();
  r.delivery_type = "download";
  // The copy still names the automated job's target. Both fields have to be emptied, or the record
  // would describe a download that also has a target.
  r.target_cluster_name = r.target_group_id = "";
  r.delivery_url = {"https://restore.example/a.tar.gz"};
  r.expires_at = "2024-05-01T07:00:00Z";
  return r;
}

TEST(RestoreJobBinding, Schemas) {
  const SchemaMap rs = RestoreJobBinding().ResourceSchema();
  EXPECT_EQ(rs.size(), std::size(kWritten) + std::size(kComputed));
  for (const char* k : kWritten) {
    SCOPED_TRACE(k);
    // force_new is what turns a changed value into a replacement; EveryWrittenChangeReplaces
    // checks the same rule by its effect on a plan.
    EXPECT_TRUE(rs.at(k).required && rs.at(k).force_new);
  }
  for (const char* k : kComputed) {
    SCOPED_TRACE(k);
    // Computed alone would also hold for an attribute the configuration may set, so optional and
    // required are ruled out as well.
    EXPECT_TRUE(rs.at(k).computed && !rs.at(k).optional && !rs.at(k).required);
  }
  for (const auto& [name, s] : rs) EXPECT_FALSE(s.description.empty()) << name;
  EXPECT_EQ(rs.at("delivery_type").type, Kind::Map);
  EXPECT_TRUE(rs.at("delivery_type").validate_func);

  // The data sources show the delivery as the service's text, with the restore target.
  const SchemaMap ds = RestoreJobViewBinding().DataSourceSchema(
      {{"job_id", {.type = Kind::String, .required = true, .description = "j"}}});
  EXPECT_EQ(ds.at("delivery_type").type, Kind::String);
  // target_project_id and target_cluster_name are attributes of their own only in this view; the
  // resource keeps them as keys inside its delivery map.
  for (const char* k : {"delivery_type", "target_project_id", "target_cluster_name", "snapshot_id",
                        "delivery_url", "timestamp"}) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(ds.at(k).computed && !ds.at(k).required);
    EXPECT_FALSE(ds.at(k).description.empty());
  }
  // The lookup key handed to DataSourceSchema has to stay required among attributes that are
  // otherwise read from the service.
  EXPECT_TRUE(ds.at("job_id").required);
}

TEST(RestoreJobBinding, ExpandMakesTheRequest) {
  const SchemaMap schema = plugin::WithImplicitId(RestoreJobBinding().ResourceSchema());
  struct Case {
    const char* what;
    Value delivery;
    std::string type, target_cluster, target_project;
  };
  // Only automated = "true" makes an automated request: a map holding nothing but automated =
  // "false" asks for a download. An unknown or null map leaves the type empty and is no error, so
  // Expand must cope with a delivery that has no value yet.
  const Case cases[] = {
      {"automated",
       ValueMap{{"automated", "true"}, {"target_cluster_name", "t"}, {"target_project_id", "tp"}},
       "automated", "t", "tp"},
      {"download", ValueMap{{"download", "true"}}, "download", "", ""},
      {"only automated false", ValueMap{{"automated", "false"}}, "download", "", ""},
      {"not known yet", Value::Unknown(), "", "", ""},
      {"not written", Value::Null(), "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The null first value is the prior state, as in a create; the second is the plan. The address
    // is unknown in that plan because only the service can supply it.
    ResourceData d(&schema, Value(),
                   Object(schema, {{"project_id", "p"},
                                   {"cluster_name", "c"},
                                   {"snapshot_id", "s"},
                                   {"delivery_type", c.delivery},
                                   {"delivery_url", Value::Unknown()}}));
    auto got = RestoreJobBinding().Expand(d);
    ASSERT_TRUE(got.ok()) << got.err.message();
    EXPECT_EQ(got.value.project_id, "p");
    EXPECT_EQ(got.value.cluster_name, "c");
    EXPECT_EQ(got.value.snapshot_id, "s");
    EXPECT_EQ(got.value.delivery_type, c.type);
    EXPECT_EQ(got.value.target_cluster_name, c.target_cluster);
    // The map's target_project_id lands in the record's target_group_id, so the two names have to
    // be kept in step.
    EXPECT_EQ(got.value.target_group_id, c.target_project);
    // The unknown address in the plan must not reach the request as a value.
    EXPECT_TRUE(got.value.delivery_url.empty());
  }
}

TEST(RestoreJobBinding, FlattenReadsEveryAttribute) {
  const SchemaMap schema = plugin::WithImplicitId(RestoreJobBinding().ResourceSchema());
  // The state holds nothing but an identifier, so the values compared below can only have come
  // from Flatten.
  ResourceData d(&schema, Object(schema, {{"id", "x"}}), Value());
  ASSERT_FALSE(RestoreJobBinding().Flatten(Download(), d, "restore job (j)"));
  const ValueMap want{{"project_id", "5a0a1e7e0f2912c554080adc"},
                      {"cluster_name", "orders"},
                      {"snapshot_id", "5f1a2b3c4d5e6f7a8b9c0d1e"},
                      {"delivery_type", ValueMap{{"download", "true"}}},
                      {"delivery_url", ValueList{Value("https://restore.example/a.tar.gz")}},
                      {"cancelled", false},
                      {"created_at", "2024-05-01T03:00:00Z"},
                      {"expired", false},
                      {"expires_at", "2024-05-01T07:00:00Z"},
                      {"finished_at", "2024-05-01T03:20:00Z"},
                      {"timestamp", "2024-05-01T02:00:00Z"},
                      {"snapshot_restore_job_id", "6a1b2c3d4e5f6a7b8c9d0e1f"}};
  for (const auto& [name, v] : want) EXPECT_EQ(Field(d.State(), name), v) << name;
  // The loop above would miss an attribute that is not in `want`. Comparing the whole map catches
  // it, and also shows that FlattenObject adds no "id"; EveryWrittenChangeReplaces has to add that
  // itself.
  EXPECT_EQ(RestoreJobBinding().FlattenObject(Download()), want);

  const ValueMap view = RestoreJobViewBinding().FlattenObject(Automated());
  EXPECT_EQ(view.at("delivery_type"), Value("automated"));
  EXPECT_EQ(view.at("target_project_id"), Value("5a0a1e7e0f2912c554080add"));
  EXPECT_EQ(view.at("target_cluster_name"), Value("target"));
  // An automated job has no address, which reads as an empty list and not as null.
  EXPECT_EQ(view.at("delivery_url"), Value(ValueList{}));
  // The count is 12 + 2 = 14, the two being the target attributes that the resource holds inside
  // its delivery map.
  EXPECT_EQ(view.size(), want.size() + 2);
}

// Several maps ask for one delivery: the state keeps the one written while it names the job's
// delivery, so that no spelling plans a replacement after a read.
TEST(RestoreJobBinding, DeliveryMapReadsBack) {
  // This is the map a read builds from the job itself when no written map fits. It has no
  // "download" key.
  const ValueMap automated{{"automated", "true"},
                           {"target_cluster_name", "target"},
                           {"target_project_id", "5a0a1e7e0f2912c554080add"}};
  struct Case {
    const char* what;
    RestoreJobRecord job;
    Value prior;  // the state's map; null in an import
    Value want;
  };
  // A second spelling of the same delivery: the extra download = "false" changes nothing about
  // what is asked for, so the read has to keep it.
  ValueMap automated_spelt = automated;
  automated_spelt["download"] = "false";
  // This one names another delivery, since the job's target is "target" and not "elsewhere". The
  // read must then give the service's map, so that the difference shows in the next plan.
  ValueMap other_target = automated;
  other_target["target_cluster_name"] = "elsewhere";
  // With no prior map the result is built from the job. With one, it is kept only if it asks for
  // the job's delivery: a lone download = "false" still counts as a download, because automated is
  // not "true", while download = "true" on an automated job is replaced by the automated map.
  const Case cases[] = {
      {"import of a download job", Download(), Value(), ValueMap{{"download", "true"}}},
      {"import of an automated job", Automated(), Value(), automated},
      {"download written with automated false", Download(),
       ValueMap{{"download", "true"}, {"automated", "false"}},
       ValueMap{{"download", "true"}, {"automated", "false"}}},
      {"only download false", Download(), ValueMap{{"download", "false"}},
       ValueMap{{"download", "false"}}},
      {"automated written with download false", Automated(), automated_spelt, automated_spelt},
      {"another target is the service's", Automated(), other_target, automated},
      {"a download map for an automated job", Automated(), ValueMap{{"download", "true"}},
       automated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RestoreJobRecord r = c.job;
    // The written map travels inside the record, since FlattenObject gets no state to look it up
    // in.
    r.prior_delivery = c.prior;
    EXPECT_EQ(RestoreJobBinding().FlattenObject(r).at("delivery_type"), c.want);
  }
  // A delivery type that is neither automated nor download has no map to express it, so the result
  // is an empty map.
  RestoreJobRecord unnamed = Download();
  unnamed.delivery_type = "pointInTime";
  EXPECT_EQ(RestoreJobBinding().FlattenObject(unnamed).at("delivery_type"), Value(ValueMap{}));
}

// The service cannot change a restore job: a change of any written attribute plans a new one.
TEST(RestoreJobBinding, EveryWrittenChangeReplaces) {
  const SchemaMap schema = plugin::WithImplicitId(RestoreJobBinding().ResourceSchema());
  ValueMap prior = RestoreJobBinding().FlattenObject(Download());
  // FlattenObject leaves the identifier out, but the schema with the implicit id has it, so the
  // prior state is completed by hand.
  prior["id"] = "x";
  ValueMap config;
  // The configuration repeats the state's own values, so the single attribute altered in each
  // round is the only difference the plan can find.
  for (const char* k : kWritten) config[k] = prior[k];
  for (const char* k : kWritten) {
    SCOPED_TRACE(k);
    ValueMap changed = config;
    // The delivery is a map, so a plain string would not be a valid change for it. Asking for
    // automated differs from the download in the state.
    changed[k] =
        std::string(k) == "delivery_type" ? Value(ValueMap{{"automated", "true"}}) : Value("other");
    plugin::PlanResult p = plugin::PlanChange(schema, Value(prior), Object(schema, changed));
    ASSERT_FALSE(p.err) << p.err.message();
    std::vector<std::string> replaced;  // the identifier is recomputed with the object
    // Only the first step of each path is compared, so a change below delivery_type counts under
    // the attribute's name. An attribute reported twice would still fail, because the expected
    // list has exactly one entry.
    for (const auto& path : p.requires_replace)
      if (path[0].name != "id") replaced.push_back(path[0].name);
    EXPECT_EQ(replaced, std::vector<std::string>{k});
  }
  // The counterpart of the loop: with nothing changed, not even "id" may ask for a replacement,
  // which shows that its entries above come from the other change.
  plugin::PlanResult same = plugin::PlanChange(schema, Value(prior), Object(schema, config));
  ASSERT_FALSE(same.err) << same.err.message();
  EXPECT_TRUE(same.requires_replace.empty());
}

}  // namespace
}  // namespace korvaneombrix
