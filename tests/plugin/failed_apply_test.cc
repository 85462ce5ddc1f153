// A failed create or update answers the prior state plus only what the
// operation learnt from the service, never the planned values.
#include <gtest/gtest.h>

#include "plugin/grpc_provider.h"
#include "plugin/msgpack_codec.h"
#include "plugin/resource_data.h"
#include "plugin/type.h"

namespace plugin {
namespace {

// How the operations of the fixture resource end.
struct Script {
  bool set_id = true;         // create records an identifier first
  bool learn_status = false;  // the operation learns a status from the service, then fails
  bool fail = true;
};

// Create and update share one operation that reads the script at call time, so a test can change
// the outcome between two applies. The provider keeps the bare pointer, and the script must
// outlive it.
std::shared_ptr<Provider> MakeProvider(Script* script) {
  auto r = std::make_shared<Resource>();
  r->schema["name"] = {.type = Kind::String, .required = true, .description = "Name."};
  r->schema["password"] = {
      .type = Kind::String, .optional = true, .sensitive = true, .description = "Secret."};
  r->schema["tags"] = {
      .type = Kind::Set, .optional = true, .elem = Kind::String, .description = "Tags."};
  r->schema["status"] = {.type = Kind::String, .computed = true, .description = "Status."};
  auto op = [script](const Context*, ResourceData& d, const Meta&) -> Error {
    // Only a create arrives without an identifier; an update keeps the one from its prior state.
    if (d.Id().empty() && script->set_id) d.SetId("obj-1");
    // The status is set before the failure below, so it counts as learnt even when the operation
    // ends in an error.
    if (script->learn_status) {
      if (Error e = d.Set("status", Value("UPDATING"))) return e;
    }
    if (script->fail) return Error("the service answered 500");
    return d.Set("status", Value("IDLE"));
  };
  r->create = op;
  r->update = op;
  r->read = [](const Context*, ResourceData&, const Meta&) -> Error { return {}; };
  r->del = [](const Context*, ResourceData&, const Meta&) -> Error { return {}; };
  auto p = std::make_shared<Provider>();
  p->resources["fx"] = r;
  return p;
}

class FailedApplyTest : public ::testing::Test {
 protected:
  // script_ is declared before server_, so it is destroyed after the server whose operations point
  // to it.
  FailedApplyTest() : server_(MakeProvider(&script_)) {
    // A second provider is built just for its schema; its type, with the implicit id, matches what
    // the server encodes and decodes.
    SchemaMap m = WithImplicitId(MakeProvider(&script_)->resources["fx"]->schema);
    type_ = ImpliedType(m, false);
    tfplugin5::Configure::Request req;
    tfplugin5::Configure::Response resp;
    server_.Configure(nullptr, &req, &resp);
  }

  static Value Obj(const std::string& id, const std::string& pw, ValueList tags,
                   const Value& status) {
    // An empty id stands for one not known yet, as in the plan of a create.
    return Value(ValueMap{{"id", id.empty() ? Value::Unknown() : Value(id)},
                          {"name", Value("n")},
                          {"password", Value(pw)},
                          {"tags", Value(std::move(tags))},
                          {"status", status}});
  }

  // Applies `planned` over `prior`; returns the new state and the error summary.
  std::pair<Value, std::string> Apply(const Value& prior, const Value& planned) {
    tfplugin5::ApplyResourceChange::Request req;
    tfplugin5::ApplyResourceChange::Response resp;
    req.set_type_name("fx");
    req.mutable_prior_state()->set_msgpack(MsgpackEncode(prior, type_).value);
    req.mutable_planned_state()->set_msgpack(MsgpackEncode(planned, type_).value);
    server_.ApplyResourceChange(nullptr, &req, &resp);
    std::string errs;
    // Summaries are joined without a separator, so equality with one message also rules out a
    // second one with text of its own.
    for (const auto& d : resp.diagnostics()) errs += d.summary();
    auto st = MsgpackDecode(resp.new_state().msgpack(), type_);
    EXPECT_TRUE(st.ok()) << st.err.message();
    return {st.value, errs};
  }

  Script script_;
  GrpcProviderServer server_;
  Type type_;
};

TEST_F(FailedApplyTest, FailedUpdateKeepsPriorValuesAndWhatTheServiceTold) {
  const Value prior = Obj("obj-1", "old", {Value("a")}, Value("IDLE"));
  const Value planned = Obj("obj-1", "new", {Value("a"), Value("b")}, Value::Unknown());

  auto [nothing_learnt, err] = Apply(prior, planned);
  EXPECT_EQ(err, "the service answered 500");
  // The status is "IDLE" again although the plan had it unknown: after a failure, unknowns fall
  // back to the prior as well.
  EXPECT_EQ(nothing_learnt, prior);  // the next plan proposes the rotation again

  script_.learn_status = true;
  auto [learnt, err2] = Apply(prior, planned);
  EXPECT_EQ(learnt.as_map().at("status"), Value("UPDATING"));
  // Learning the status must not pull in the planned password or the planned tag "b".
  EXPECT_EQ(learnt.as_map().at("password"), Value("old"));
  EXPECT_EQ(learnt.as_map().at("tags"), Value(ValueList{Value("a")}));

  script_.fail = false;  // a successful update still records the planned values
  auto [done, none] = Apply(prior, planned);
  EXPECT_EQ(none, "");
  EXPECT_EQ(done.as_map().at("password"), Value("new"));
  EXPECT_EQ(done.as_map().at("status"), Value("IDLE"));
}

TEST_F(FailedApplyTest, FailedCreateKeepsOnlyIdentifierAndLearntValues) {
  // A null prior with a planned object makes this a create.
  const Value planned = Obj("", "secret", {Value("a")}, Value::Unknown());
  script_.learn_status = true;
  auto [st, err] = Apply(Value::Null(), planned);
  EXPECT_EQ(err, "the service answered 500");
  ASSERT_FALSE(st.is_null());
  EXPECT_EQ(st.as_map().at("id"), Value("obj-1"));
  EXPECT_EQ(st.as_map().at("status"), Value("UPDATING"));
  // The name and password were planned but never set by the operation, so they are null and do not
  // pass for values the service holds.
  EXPECT_TRUE(st.as_map().at("password").is_null());
  EXPECT_TRUE(st.as_map().at("name").is_null());

  // learn_status is still true, so the operation does set a status; without an identifier the
  // answer is null all the same.
  script_.set_id = false;  // nothing was created: no object at all
  auto [none, err2] = Apply(Value::Null(), planned);
  EXPECT_EQ(err2, "the service answered 500");
  EXPECT_TRUE(none.is_null());
}

}  // namespace
}  // namespace plugin
