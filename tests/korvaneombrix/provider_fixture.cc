// The in-process provider harness: emulator + gRPC provider server + host-like driver.
#include "tests/korvaneombrix/provider_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "emulator/faults.h"
#include "korvaneombrix/provider.h"
#include "plugin/attr_value.h"
#include "plugin/grpc_provider.h"
#include "plugin/identity.h"
#include "plugin/list_resource.h"
#include "plugin/msgpack_codec.h"
#include "plugin/timeouts.h"

namespace kotest {

using plugin::Shape;
using plugin::Type;

namespace {

// Attr returns a reference to this object for whatever it can't find, so it needs static lifetime.
const Value kNull;

// Appends to `out`, so errors found earlier are kept. A diagnostic with summary "a" and detail "b"
// becomes "a: b". Every severity other than WARNING counts as an error, an unset one included.
void Collect(const google::protobuf::RepeatedPtrField<tfplugin5::Diagnostic>& in, Diags* out) {
  for (const auto& d : in) {
    std::string text = d.summary();
    if (!d.detail().empty()) text += ": " + d.detail();
    if (d.severity() == tfplugin5::Diagnostic::WARNING) {
      out->warnings.push_back(text);
    } else {
      out->errors.push_back(text);
    }
  }
}

// Joins the steps with dots: attribute "rules", index 0, attribute "name" gives "rules.0.name".
// RunLifecycle relies on this form when it cuts a path at the first dot to get the top-level
// attribute.
std::string PathText(const tfplugin5::AttributePath& p) {
  std::string out;
  for (const auto& step : p.steps()) {
    if (!out.empty()) out += ".";
    if (step.has_attribute_name()) {
      out += step.attribute_name();
    } else if (step.has_element_key_string()) {
      out += step.element_key_string();
    } else {
      out += std::to_string(step.element_key_int());
    }
  }
  return out;
}

Diags RpcFailure(const grpc::Status& st) {
  Diags d;
  d.errors.push_back("rpc failed: " + st.error_message());
  return d;
}

// True when the prior set element can stand for the config element: equal on
// every attribute that the config sets or that the provider cannot compute.
bool Corresponds(const plugin::SchemaMap& m, const Value& prior, const Value& config) {
  for (const auto& [name, s] : m) {
    const Value& c = Attr(config, name);
    // A computed attribute left out of the config may have any prior value, since the provider
    // could have filled it in. With `id` computed, config {name: "a", id: null} corresponds to
    // prior {name: "a", id: "7"}; if `id` were not computed it would not.
    if (c.is_null() && s.computed) continue;
    if (c != Attr(prior, name)) return false;
  }
  return true;
}

// Merges prior state and config into the proposed state that a host sends with a plan. A value set
// in the config wins, an unset computed attribute keeps its prior value, and any other unset
// attribute becomes null. Blocks are merged element by element through recursion.
Value ProposedObject(const plugin::SchemaMap& m, const Value& prior, const Value& config) {
  // A config that is no object, such as the null of a destroy, has nothing to merge and is
  // proposed as it stands.
  if (config.kind() != Value::Kind::Map) return config;
  ValueMap out;
  for (const auto& [name, s] : m) {
    const Value& c = Attr(config, name);
    const Value& p = Attr(prior, name);
    const Shape sh = plugin::ShapeOf(s);
    if (s.write_only) {
      out[name] = kNull;  // the host never proposes a write-only value
    } else if (plugin::IsBlock(sh) && c.kind() == Value::Kind::List) {
      const plugin::SchemaMap& nested = plugin::NestedResource(s)->schema;
      const ValueList& pl = p.as_list();
      // A prior set element can serve only one config element, so two equal config elements don't
      // both inherit the computed values of the same prior one.
      std::vector<bool> used(pl.size(), false);
      ValueList l;
      for (size_t i = 0; i < c.as_list().size(); ++i) {
        const Value& ce = c.as_list()[i];
        // Stays null when no prior element fits. The merge then treats the element as new, and its
        // unset computed attributes become null.
        Value pe;
        // Lists pair by position, sets by content. For a set with prior [A, B] and config [B, C],
        // B takes the prior B although its index moved, and C starts without a prior.
        if (sh == Shape::BlockList) {
          if (i < pl.size()) pe = pl[i];
        } else {
          for (size_t j = 0; j < pl.size(); ++j) {
            if (used[j] || !Corresponds(nested, pl[j], ce)) continue;
            used[j] = true;
            pe = pl[j];
            break;
          }
        }
        l.push_back(ProposedObject(nested, pe, ce));
      }
      out[name] = Value(std::move(l));
    } else if (!c.is_null()) {
      out[name] = c;
    } else if (s.computed) {
      // The prior value goes in even if the provider will change it; marking it unknown is left to
      // the provider's plan.
      out[name] = p;
    } else {
      out[name] = kNull;
    }
  }
  return Value(std::move(out));
}

// Builds an object with exactly the attributes of the schema: those missing from `attrs` become
// null, and a key the schema lacks is left out. A misspelt name in a test therefore shows up as an
// unset attribute, not as an error.
Value FillObject(const plugin::SchemaMap& m, const ValueMap& attrs) {
  ValueMap out;
  for (const auto& [name, s] : m) {
    auto it = attrs.find(name);
    Value v = it == attrs.end() ? kNull : it->second;
    const Shape sh = plugin::ShapeOf(s);
    // A block comes out as a list whatever was given, and its elements are filled in the same way,
    // so a test can leave attributes out at any depth.
    if (plugin::IsBlock(sh)) {
      ValueList l;
      for (const auto& e : v.as_list())
        l.push_back(FillObject(plugin::NestedResource(s)->schema, e.as_map()));
      v = Value(std::move(l));
    }
    out[name] = std::move(v);
  }
  return Value(std::move(out));
}

// True when `a` and `b` are the same value of type `t`, the elements of sets in any order.
bool Same(const Type& t, const Value& a, const Value& b) {
  // Kinds are compared strictly, so null and an empty list are different values.
  if (a.kind() != b.kind()) return false;
  if (a.kind() == Value::Kind::List && t.elem) {
    const ValueList& al = a.as_list();
    const ValueList& bl = b.as_list();
    if (al.size() != bl.size()) return false;
    if (t.k != Type::K::Set) {
      for (size_t i = 0; i < al.size(); ++i)
        if (!Same(*t.elem, al[i], bl[i])) return false;
      return true;
    }
    // Each element of `b` can be matched once, which makes duplicates count. For [x, x, y] against
    // [x, y, y] the first x takes index 0, the second finds no free x, and the sets differ.
    std::vector<bool> used(bl.size(), false);
    for (const auto& e : al) {
      size_t j = 0;
      while (j < bl.size() && (used[j] || !Same(*t.elem, e, bl[j]))) ++j;
      if (j == bl.size()) return false;
      used[j] = true;
    }
    return true;
  }
  // Only attributes that the type declares are compared. Values without such a type, plain maps
  // among them, fall through to the comparison with ==.
  if (a.kind() == Value::Kind::Map && t.k == Type::K::Object) {
    for (const auto& [name, at] : t.attrs)
      if (!Same(at, Attr(a, name), Attr(b, name))) return false;
    return true;
  }
  return a == b;
}

// Collects in `out` each place where the applied value breaks the plan. An unknown in the plan
// allows any result, a fully known value must come back the same, and a partly known one is taken
// apart until one of these two holds.
void Inconsistent(const Type& t, const Value& planned, const Value& applied,
                  const std::string& path, std::vector<std::string>* out) {
  if (planned.is_unknown()) return;
  // With no unknown inside, the whole value can be compared at once, and Same lets set elements
  // come back in another order.
  if (!planned.contains_unknown()) {
    if (!Same(t, planned, applied))
      out->push_back(path + " planned " + Show(planned) + ", got " + Show(applied));
    return;
  }
  if (t.k == Type::K::Object) {
    for (const auto& [name, at] : t.attrs)
      Inconsistent(at, Attr(planned, name), Attr(applied, name), path + "." + name, out);
  } else if (planned.kind() == Value::Kind::List) {
    // The element count has to hold even when elements contain unknowns. Beyond that only lists
    // are followed by index; the elements of a set have no fixed position to pair them by, so for
    // a partly unknown set this is the whole check.
    if (applied.as_list().size() != planned.as_list().size()) {
      out->push_back(path + " changed its element count");
    } else if (t.k == Type::K::List && t.elem) {
      for (size_t i = 0; i < planned.as_list().size(); ++i)
        Inconsistent(*t.elem, planned.as_list()[i], applied.as_list()[i],
                     path + "." + std::to_string(i), out);
    }
  }
}

// `v` without the attributes in `drop`.
Value Without(const Value& v, const std::vector<std::string>& drop) {
  // Works on top-level attributes only; a dotted path in `drop` matches nothing.
  if (v.kind() != Value::Kind::Map || drop.empty()) return v;
  ValueMap m = v.as_map();
  for (const auto& d : drop) m.erase(d);
  return Value(std::move(m));
}

bool Contains(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// `pattern` with every "{attr}" replaced by that attribute of `state`; "" when one is missing.
std::string Fill(const std::string& pattern, const Value& state) {
  // With project_id "p1" and name "c1" in the state, "{project_id}-{name}" gives "p1-c1". Literal
  // text between the braces is copied as it is.
  std::string out;
  for (size_t i = 0; i < pattern.size();) {
    const size_t open = pattern.find('{', i);
    // Without an opening brace `close` becomes npos as well, so one test on the next line covers
    // both a pattern that has no more placeholders and a brace that is never closed.
    const size_t close = open == std::string::npos ? open : pattern.find('}', open);
    if (close == std::string::npos) return out + pattern.substr(i);
    const Value& v = Attr(state, pattern.substr(open + 1, close - open - 1));
    // Only non-empty strings can be part of an identifier. Giving up on the whole result lets the
    // caller report the gap instead of importing by a half-filled id.
    if (v.kind() != Value::Kind::String || v.as_string().empty()) return "";
    out += pattern.substr(i, open - i) + v.as_string();
    i = close + 1;
  }
  return out;
}

// Used in failure messages, where "replaces nothing" reads better than a sentence that breaks off.
std::string Join(const std::vector<std::string>& list) {
  std::string out;
  for (const auto& s : list) out += (out.empty() ? "" : ", ") + s;
  return out.empty() ? "nothing" : out;
}

}  // namespace

// Warnings are left out, so a message built from this text doesn't show them.
std::string Diags::text() const {
  std::string out;
  for (const auto& e : errors) out += (out.empty() ? "" : "; ") + e;
  return out;
}

// Looks at one error at a time. A `part` that spans the "; " put in by text() is not found.
bool Diags::Has(const std::string& part) const {
  for (const auto& e : errors)
    if (e.find(part) != std::string::npos) return true;
  return false;
}

// A missing name and a value that is no object both give null, so calls can be nested without
// checks in between. The result refers into `obj` or to kNull; keep `obj` alive while using it.
const Value& Attr(const Value& obj, const std::string& name) {
  if (obj.kind() != Value::Kind::Map) return kNull;
  auto it = obj.as_map().find(name);
  return it == obj.as_map().end() ? kNull : it->second;
}

std::string Show(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null:
      return "null";
    case Value::Kind::Unknown:
      return "(unknown)";
    case Value::Kind::Bool:
      return v.as_bool() ? "true" : "false";
    case Value::Kind::Int:
      return std::to_string(v.as_int());
    case Value::Kind::Float: {
      std::ostringstream o;
      // The stream's default precision is six significant digits, so two floats that differ only
      // beyond that print alike in a failure message.
      o << v.as_float();
      return o.str();
    }
    case Value::Kind::String:
      // Dumping through JSON adds quotes and escapes, which tells the string "1" from the number
      // 1.
      return nlohmann::json(v.as_string()).dump();
    case Value::Kind::List: {
      std::string out = "[";
      // `out` already holds the opening bracket, hence the test for a size above 1 to decide
      // whether a separator is due.
      for (const auto& e : v.as_list()) out += (out.size() > 1 ? ", " : "") + Show(e);
      return out + "]";
    }
    case Value::Kind::Map: {
      std::string out = "{";
      for (const auto& [k, e] : v.as_map())
        out += (out.size() > 1 ? ", " : "") + k + ": " + Show(e);
      return out + "}";
    }
  }
  return "?";
}

// Brings the parts up in the order they depend on each other: the emulator gives the base URL, the
// definition gives the types used for encoding, then come the server, the client and the Configure
// call. A failed step returns null, and the destructor of `h` stops whatever was already running.
std::unique_ptr<ProviderHarness> ProviderHarness::Start(std::string* error, plugin::Clock* clock) {
  std::unique_ptr<ProviderHarness> h(new ProviderHarness());
  ko::emulator::Options opts;
  auto base = h->emulator_.Start(opts, error);
  if (!base) return nullptr;

  h->definition_ = korvaneombrix::ProviderWithClock(clock);
  // Schema and wire type are stored together per type name: FillObject and ProposedObject walk the
  // schema, while Encode and Decode need the type. Both come from the served schema, so they have
  // to be derived the same way.
  for (const auto& [name, r] : h->definition_->resources)
    h->resources_[name] = {plugin::WithImplicitId(plugin::ServedSchema(*r)),
                           plugin::ImpliedType(plugin::ServedSchema(*r), true)};
  for (const auto& [name, r] : h->definition_->data_sources)
    h->data_sources_[name] = {plugin::WithImplicitId(r->schema),
                              plugin::ImpliedType(r->schema, true)};
  for (const auto& [name, l] : h->definition_->list_resources)
    h->list_types_[name] = plugin::ImpliedType(l->schema, false);
  // Types without an identity get no entry. List looks the entry up with at(), which throws if an
  // event carries an identity for such a type.
  for (const auto& [name, r] : h->definition_->resources)
    if (r->identity) h->identity_types_[name] = plugin::IdentityType(*r->identity);

  h->service_ = std::make_unique<plugin::GrpcProviderServer>(h->definition_);
  grpc::ServerBuilder builder;
  int port = 0;
  // Port 0 lets the system choose a free one, so several test processes can run at once. gRPC
  // writes the chosen number to `port` during BuildAndStart, which is why it is read only after
  // that call.
  builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
  // The builder keeps a plain pointer and takes no ownership, so `service_` has to stay alive
  // until the server has shut down.
  builder.RegisterService(h->service_.get());
  h->server_ = builder.BuildAndStart();
  if (!h->server_ || port == 0) {
    if (error) *error = "the provider server did not start";
    return nullptr;
  }
  h->stub_ = tfplugin5::Provider::NewStub(
      grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials()));

  {
    grpc::ClientContext ctx;
    tfplugin5::GetProviderSchema::Request req;
    grpc::Status st = h->stub_->GetSchema(&ctx, req, &h->schema_);
    // Even a warning ends the start here, because the count of diagnostics is tested and not their
    // severity.
    if (!st.ok() || h->schema_.diagnostics_size() > 0) {
      if (error) *error = "GetSchema failed: " + st.error_message();
      return nullptr;
    }
  }
  {
    // The keys come from the same options the emulator was started with, so the provider presents
    // credentials the emulator knows, and `base_url` points it at this emulator.
    Value config(ValueMap{
        {"public_key", opts.public_key}, {"private_key", opts.private_key}, {"base_url", *base}});
    auto bytes = plugin::MsgpackEncode(config, plugin::ImpliedType(h->definition_->schema, false));
    grpc::ClientContext ctx;
    tfplugin5::Configure::Request req;
    tfplugin5::Configure::Response resp;
    req.set_terraform_version("1.13.0");
    req.mutable_config()->set_msgpack(bytes.value);
    grpc::Status st = h->stub_->Configure(&ctx, req, &resp);
    Diags d;
    Collect(resp.diagnostics(), &d);
    if (!st.ok() || bytes.err || !d.ok()) {
      if (error) *error = "Configure failed: " + st.error_message() + d.text();
      return nullptr;
    }
  }
  return h;
}

ProviderHarness::~ProviderHarness() {
  // The server goes first: Shutdown without a deadline waits for running calls to finish, and
  // these may still need the emulator. `server_` is null if Start failed before building it.
  if (server_) server_->Shutdown();
  emulator_.Stop();
}

const ProviderHarness::TypeInfo& ProviderHarness::Info(const std::string& type,
                                                       bool data_source) const {
  // An unknown type gives an empty schema instead of a failure here, and the call goes on to the
  // provider under that name. The object is static so that the returned reference stays valid.
  static const TypeInfo kNone{};
  const auto& m = data_source ? data_sources_ : resources_;
  auto it = m.find(type);
  return it == m.end() ? kNone : it->second;
}

std::string ProviderHarness::Encode(const TypeInfo& t, const Value& v) const {
  auto r = plugin::MsgpackEncode(v, t.type);
  return r.value;
}

Value ProviderHarness::Decode(const TypeInfo& t, const std::string& bytes, Diags* diags) const {
  auto r = plugin::MsgpackDecode(bytes, t.type);
  // The error is recorded and the value returned all the same; callers must look at `diags` before
  // they rely on it.
  if (r.err) diags->errors.push_back("harness: undecodable answer: " + r.err.message());
  // The host refuses any answer that holds a write-only value.
  for (const auto& [name, s] : t.schema)
    if (s.write_only && !Attr(r.value, name).is_null())
      diags->errors.push_back("harness: the answer holds write-only attribute " + name);
  return r.value;
}

Value ProviderHarness::Config(const std::string& type, ValueMap attrs, bool data_source) const {
  return FillObject(Info(type, data_source).schema, attrs);
}

Value ProviderHarness::Proposed(const std::string& type, const Value& prior,
                                const Value& config) const {
  return ProposedObject(Info(type, false).schema, prior, config);
}

// Passes every attribute through PresentAttr. RunLifecycle does this to both sides before it
// compares an imported state with the one it should equal.
Value ProviderHarness::Presented(const std::string& type, const Value& state) const {
  if (state.kind() != Value::Kind::Map) return state;
  ValueMap out;
  for (const auto& [name, s] : Info(type, false).schema)
    out[name] = plugin::PresentAttr(s, Attr(state, name));
  return Value(std::move(out));
}

// Returns "" when the result keeps to the plan. Paths start at an empty root, so a wrong name
// reads: .name planned "a", got "b".
std::string ProviderHarness::ApplyInconsistency(const std::string& type, const Value& planned,
                                                const Value& applied) const {
  std::vector<std::string> out;
  Inconsistent(Info(type, false).type, planned, applied, "", &out);
  std::string text;
  for (const auto& o : out) text += (text.empty() ? "" : "; ") + o;
  return text;
}

Diags ProviderHarness::Validate(const std::string& type, const Value& config, bool data_source) {
  Diags d;
  grpc::ClientContext ctx;
  grpc::Status st;
  if (data_source) {
    tfplugin5::ValidateDataSourceConfig::Request req;
    tfplugin5::ValidateDataSourceConfig::Response resp;
    req.set_type_name(type);
    req.mutable_config()->set_msgpack(Encode(Info(type, true), config));
    st = stub_->ValidateDataSourceConfig(&ctx, req, &resp);
    Collect(resp.diagnostics(), &d);
  } else {
    tfplugin5::ValidateResourceTypeConfig::Request req;
    tfplugin5::ValidateResourceTypeConfig::Response resp;
    req.set_type_name(type);
    req.mutable_client_capabilities()->set_write_only_attributes_allowed(true);  // as hosts do
    req.mutable_config()->set_msgpack(Encode(Info(type, false), config));
    st = stub_->ValidateResourceTypeConfig(&ctx, req, &resp);
    Collect(resp.diagnostics(), &d);
  }
  // If the call itself failed, its status replaces whatever was collected, since the response then
  // carries no meaning.
  return st.ok() ? d : RpcFailure(st);
}

PlanResult ProviderHarness::Plan(const std::string& type, const Value& prior, const Value& config,
                                 const std::string& prior_private) {
  const TypeInfo& t = Info(type, false);
  PlanResult out;
  grpc::ClientContext ctx;
  tfplugin5::PlanResourceChange::Request req;
  tfplugin5::PlanResourceChange::Response resp;
  req.set_type_name(type);
  req.mutable_prior_state()->set_msgpack(Encode(t, prior));
  // The proposed state has write-only values nulled, so the config is sent along as well; it is
  // the only one of the two that still holds them.
  req.mutable_proposed_new_state()->set_msgpack(Encode(t, Proposed(type, prior, config)));
  req.mutable_config()->set_msgpack(Encode(t, config));
  req.set_prior_private(prior_private);
  grpc::Status st = stub_->PlanResourceChange(&ctx, req, &resp);
  if (!st.ok()) {
    out.diags = RpcFailure(st);
    return out;
  }
  Collect(resp.diagnostics(), &out.diags);
  // A plan with errors has no usable planned state, so `planned` keeps its default and is not
  // decoded.
  if (out.diags.ok()) out.planned = Decode(t, resp.planned_state().msgpack(), &out.diags);
  for (const auto& p : resp.requires_replace()) out.requires_replace.push_back(PathText(p));
  // The private blob must go back unchanged with the Apply of this plan, as Create and
  // RunLifecycle do.
  out.priv = resp.planned_private();
  return out;
}

// The state an Apply or Read answered with, its private blob and its diagnostics.
template <class Resp>
StateResult ProviderHarness::NewState(const TypeInfo& t, const grpc::Status& st,
                                      const Resp& resp) const {
  StateResult out;
  if (!st.ok()) {
    out.diags = RpcFailure(st);
    return out;
  }
  Collect(resp.diagnostics(), &out.diags);
  // Decoded even when there are errors, unlike in Plan: a failed read or apply still answers with
  // a state the host keeps, and tests check that it is the prior one.
  out.state = Decode(t, resp.new_state().msgpack(), &out.diags);
  out.priv = resp.private_();
  return out;
}

// Covers create, update and delete, told apart by which side is null: a null `prior` creates, and
// a null `planned` deletes.
StateResult ProviderHarness::Apply(const std::string& type, const Value& prior,
                                   const Value& planned, const Value& config,
                                   const std::string& planned_private) {
  const TypeInfo& t = Info(type, false);
  grpc::ClientContext ctx;
  tfplugin5::ApplyResourceChange::Request req;
  tfplugin5::ApplyResourceChange::Response resp;
  req.set_type_name(type);
  req.mutable_prior_state()->set_msgpack(Encode(t, prior));
  req.mutable_planned_state()->set_msgpack(Encode(t, planned));
  req.mutable_config()->set_msgpack(Encode(t, config));
  req.set_planned_private(planned_private);
  // `resp` is passed by reference and read only inside NewState, after the call has filled it, so
  // the order in which the arguments are evaluated doesn't matter.
  return NewState(t, stub_->ApplyResourceChange(&ctx, req, &resp), resp);
}

StateResult ProviderHarness::Read(const std::string& type, const Value& state,
                                  const std::string& priv) {
  const TypeInfo& t = Info(type, false);
  grpc::ClientContext ctx;
  tfplugin5::ReadResource::Request req;
  tfplugin5::ReadResource::Response resp;
  req.set_type_name(type);
  req.mutable_current_state()->set_msgpack(Encode(t, state));
  req.set_private_(priv);
  return NewState(t, stub_->ReadResource(&ctx, req, &resp), resp);
}

// Does what a host does: asks the provider to import, then reads the object it named. The result
// is that of the read, so its state is complete where the import itself may give little more than
// the id.
StateResult ProviderHarness::Import(const std::string& type, const std::string& id) {
  const TypeInfo& t = Info(type, false);
  StateResult out;
  grpc::ClientContext ctx;
  tfplugin5::ImportResourceState::Request req;
  tfplugin5::ImportResourceState::Response resp;
  req.set_type_name(type);
  req.set_id(id);
  grpc::Status st = stub_->ImportResourceState(&ctx, req, &resp);
  if (!st.ok()) {
    out.diags = RpcFailure(st);
    return out;
  }
  Collect(resp.diagnostics(), &out.diags);
  if (!out.diags.ok()) return out;
  // One object of the requested type is the only answer accepted. This check also guards the index
  // 0 used below.
  if (resp.imported_resources_size() != 1 || resp.imported_resources(0).type_name() != type) {
    out.diags.errors.push_back("harness: the import must answer exactly one " + type);
    return out;
  }
  Value imported = Decode(t, resp.imported_resources(0).state().msgpack(), &out.diags);
  if (imported.is_null()) out.diags.errors.push_back("harness: the imported state is null");
  if (!out.diags.ok()) return out;
  // The private blob of the import goes into the read, as the blob of a create goes into a
  // refresh.
  StateResult read = Read(type, imported, resp.imported_resources(0).private_());
  // A null state without errors means that the service has no such object. In a refresh that is a
  // normal result, but here it becomes an error because there is nothing to import.
  if (read.diags.ok() && read.state.is_null())
    read.diags.errors.push_back("Cannot import non-existent remote object");
  return read;
}

StateResult ProviderHarness::ReadData(const std::string& type, const Value& config) {
  const TypeInfo& t = Info(type, true);
  StateResult out;
  grpc::ClientContext ctx;
  tfplugin5::ReadDataSource::Request req;
  tfplugin5::ReadDataSource::Response resp;
  req.set_type_name(type);
  req.mutable_config()->set_msgpack(Encode(t, config));
  grpc::Status st = stub_->ReadDataSource(&ctx, req, &resp);
  if (!st.ok()) {
    out.diags = RpcFailure(st);
    return out;
  }
  Collect(resp.diagnostics(), &out.diags);
  out.state = Decode(t, resp.state().msgpack(), &out.diags);
  return out;
}

// List types are looked up with at(), so an unknown name throws std::out_of_range instead of
// reaching the provider as it does in Validate.
Diags ProviderHarness::ValidateList(const std::string& type, const ValueMap& config) {
  const plugin::SchemaMap& m = definition_->list_resources.at(type)->schema;
  grpc::ClientContext ctx;
  tfplugin5::ValidateListResourceConfig::Request req;
  tfplugin5::ValidateListResourceConfig::Response resp;
  req.set_type_name(type);
  req.mutable_config()->set_msgpack(
      plugin::MsgpackEncode(FillObject(m, config), list_types_.at(type)).value);
  grpc::Status st = stub_->ValidateListResourceConfig(&ctx, req, &resp);
  Diags d;
  Collect(resp.diagnostics(), &d);
  return st.ok() ? d : RpcFailure(st);
}

ListResult ProviderHarness::List(const std::string& type, const ValueMap& config,
                                 bool include_object, int64_t limit) {
  const plugin::SchemaMap& m = definition_->list_resources.at(type)->schema;
  const TypeInfo& t = Info(type, false);
  grpc::ClientContext ctx;
  tfplugin5::ListResource::Request req;
  req.set_type_name(type);
  req.mutable_config()->set_msgpack(
      plugin::MsgpackEncode(FillObject(m, config), list_types_.at(type)).value);
  req.set_include_resource_object(include_object);
  req.set_limit(limit);
  ListResult out;
  auto reader = stub_->ListResource(&ctx, req);
  tfplugin5::ListResource::Event ev;
  // Read blocks until the next event and returns false once the stream has ended, whether normally
  // or by an error. Finish then tells which of the two it was.
  while (reader->Read(&ev)) {
    ListedEvent e;
    e.display_name = ev.display_name();
    Collect(ev.diagnostic(), &e.diags);
    if (ev.has_identity()) {
      auto id =
          plugin::MsgpackDecode(ev.identity().identity_data().msgpack(), identity_types_.at(type));
      if (id.err) e.diags.errors.push_back("harness: undecodable identity: " + id.err.message());
      e.identity = id.value;
    }
    if (ev.has_resource_object()) e.object = Decode(t, ev.resource_object().msgpack(), &e.diags);
    // Diagnostics are kept with their event and also gathered for the whole list, so a test can
    // check `out.diags` once. The copying has to come before `e` is moved.
    for (const auto& x : e.diags.errors) out.diags.errors.push_back(x);
    for (const auto& x : e.diags.warnings) out.diags.warnings.push_back(x);
    out.events.push_back(std::move(e));
  }
  grpc::Status st = reader->Finish();
  // Events received before the failure stay in the result next to the error.
  if (!st.ok()) out.diags.errors.push_back("rpc failed: " + st.error_message());
  return out;
}

StateResult ProviderHarness::GenerateConfig(const std::string& type, const Value& state) {
  const TypeInfo& t = Info(type, false);
  grpc::ClientContext ctx;
  tfplugin5::GenerateResourceConfig::Request req;
  tfplugin5::GenerateResourceConfig::Response resp;
  req.set_type_name(type);
  req.mutable_state()->set_msgpack(Encode(t, state));
  grpc::Status st = stub_->GenerateResourceConfig(&ctx, req, &resp);
  StateResult out;
  if (!st.ok()) {
    out.diags = RpcFailure(st);
    return out;
  }
  Collect(resp.diagnostics(), &out.diags);
  // The generated config has the same type as the state, so one TypeInfo serves for encoding the
  // request and decoding the answer.
  if (out.diags.ok()) out.state = Decode(t, resp.config().msgpack(), &out.diags);
  return out;
}

// For tests of types that need a project to live in. It returns the new id, or "" on failure with
// the reason in `diags`.
std::string ProviderHarness::CreateProject(const std::string& name, Diags* diags) {
  StateResult p = Create("korvaneombrix_project",
                         Config("korvaneombrix_project", {{"name", name}, {"org_id", "o"}}));
  *diags = p.diags;
  return p.diags.ok() ? Attr(p.state, "id").as_string() : "";
}

// Plans from a null prior state and applies that plan, as a host does for a new object. If the
// plan fails, nothing is applied and the result has a null state.
StateResult ProviderHarness::Create(const std::string& type, const Value& config) {
  PlanResult plan = Plan(type, kNull, config);
  if (!plan.diags.ok()) return {kNull, "", plan.diags};
  StateResult applied = Apply(type, kNull, plan.planned, config, plan.priv);
  if (applied.diags.ok()) {
    // A host refuses a result that departs from the plan, so this is added as an error. The state
    // stays in the result, because the object does exist at the service.
    std::string bad = ApplyInconsistency(type, plan.planned, applied.state);
    if (!bad.empty()) applied.diags.errors.push_back("harness: inconsistent apply: " + bad);
  }
  return applied;
}

StateResult ProviderHarness::Destroy(const std::string& type, const Value& state,
                                     const std::string& priv) {
  // A null planned state is how the protocol asks for a delete. After a successful one the
  // returned state is null as well, which RunLifecycle checks.
  return Apply(type, state, kNull, kNull, priv);
}

// Takes one object through create, refresh, an optional change, import and destroy, with a plan
// after each of the middle steps that must be empty. ADD_FAILURE doesn't leave the function, so
// each failed step returns by itself; the caller gets the results so far with `complete` not set.
LifecycleRun ProviderHarness::RunLifecycle(const Lifecycle& l) {
  SCOPED_TRACE("lifecycle of " + l.type);
  const std::string& t = l.type;
  LifecycleRun run;
  // A hook's fatal failure ends the run as a failed step does.
  auto hook = [&](const std::function<void(LifecycleRun&)>& f) {
    if (f) f(run);
    // This asks about the whole test, so a fatal failure from before the hook ends the run too.
    return !::testing::Test::HasFatalFailure();
  };
  // The config planned against the state must change nothing, `ignore` left aside.
  auto unchanged = [&](const char* step, const StateResult& s, const Value& config,
                       const std::vector<std::string>& ignore) {
    // The state and its private blob come from the same step `s`; a plan with a blob from another
    // step would not be what a host sends.
    PlanResult p = Plan(t, s.state, config, s.priv);
    if (!p.diags.ok()) {
      ADD_FAILURE() << step << " failed: " << p.diags.text();
      return false;
    }
    // A nested path counts under its top-level attribute: "rules.0.name" is cut to "rules" and
    // left out when `ignore` has "rules".
    std::vector<std::string> replaced;
    for (const auto& path : p.requires_replace)
      if (!Contains(ignore, path.substr(0, path.find('.')))) replaced.push_back(path);
    // These two checks don't change the return value. An unwanted change is reported and the run
    // goes on, so that later steps are tried as well; only a plan that fails outright ends it.
    EXPECT_TRUE(replaced.empty()) << step << " replaces " << Join(replaced);
    EXPECT_EQ(Without(p.planned, ignore), Without(s.state, ignore)) << step << " plans a change";
    return true;
  };

  run.created = Create(t, l.config);
  if (!run.created.diags.ok() || Attr(run.created.state, "id").as_string().empty()) {
    ADD_FAILURE() << "create failed: " << run.created.diags.text() << " "
                  << Show(run.created.state);
    return run;
  }
  if (!hook(l.after_create)) return run;

  run.refreshed = Read(t, run.created.state, run.created.priv);
  // The object was created a moment ago, so a null state is a failure here, although Read itself
  // reports no error for it.
  if (!run.refreshed.diags.ok() || run.refreshed.state.is_null()) {
    ADD_FAILURE() << "the refresh after create failed: " << run.refreshed.diags.text();
    return run;
  }
  if (!unchanged("the second plan", run.refreshed, l.config, {})) return run;
  if (!hook(l.before_update)) return run;

  // Without a change, the steps below work on the refreshed state and the first config. Both
  // variables are replaced when there is one.
  run.updated = run.refreshed;
  Value last = l.config;
  if (!l.change.config.is_null()) {
    const StateResult prior = run.refreshed;
    PlanResult p = Plan(t, prior.state, l.change.config, prior.priv);
    if (!p.diags.ok()) {
      ADD_FAILURE() << "the plan of the change failed: " << p.diags.text();
      return run;
    }
    // The replacements are checked both ways: each one announced must be planned, and each one
    // planned must be announced. Only "id" may appear unannounced, as it changes with every
    // replacement.
    for (const auto& path : l.change.replaces)
      EXPECT_TRUE(Contains(p.requires_replace, path))
          << "the change must replace " << path << "; it replaces " << Join(p.requires_replace);
    for (const auto& path : p.requires_replace)
      EXPECT_TRUE(path == "id" || Contains(l.change.replaces, path))
          << "the change also replaces " << path;
    // The provider's plan decides the path, not the list in the test. If an announced replacement
    // is missing, the failure is recorded and the change is applied in place.
    if (p.requires_replace.empty()) {
      EXPECT_NE(p.planned, prior.state) << "the change plans nothing";
      run.updated = Apply(t, prior.state, p.planned, l.change.config, p.priv);
      if (run.updated.diags.ok()) {
        // Create does this check by itself; an update goes straight to Apply and so needs its own.
        const std::string bad = ApplyInconsistency(t, p.planned, run.updated.state);
        EXPECT_EQ(bad, "") << "the update applied other values than planned";
        EXPECT_EQ(Attr(run.updated.state, "id"), Attr(prior.state, "id"))
            << "an update in place keeps the identifier";
      }
    } else {
      // The host replaces by destroying the object, then creating the new one.
      StateResult gone = Destroy(t, prior.state, prior.priv);
      if (!gone.diags.ok() || !gone.state.is_null()) {
        ADD_FAILURE() << "the destroy of the replaced object failed: " << gone.diags.text();
        return run;
      }
      run.updated = Create(t, l.change.config);
    }
    if (!run.updated.diags.ok() || run.updated.state.is_null()) {
      ADD_FAILURE() << "the change failed: " << run.updated.diags.text();
      return run;
    }
    last = l.change.config;
    if (!unchanged("the plan after the change", run.updated, last, {})) return run;
    if (!hook(l.after_update)) return run;
  }

  // Built from the state after the change, because a replacement has given the object a new id and
  // the old one no longer exists.
  const std::string import_id = Fill(l.import_id, run.updated.state);
  if (import_id.empty()) {
    ADD_FAILURE() << "the state has no value for every part of " << l.import_id;
    return run;
  }
  run.imported = Import(t, import_id);
  if (!run.imported.diags.ok()) {
    ADD_FAILURE() << "the import of " << import_id << " failed: " << run.imported.diags.text();
    return run;
  }
  // All three lists name attributes whose imported value may differ from the state, so the direct
  // comparison leaves them out on both sides.
  std::vector<std::string> differ = l.import_unread;
  differ.insert(differ.end(), l.import_service_form.begin(), l.import_service_form.end());
  differ.insert(differ.end(), l.import_respelled.begin(), l.import_respelled.end());
  EXPECT_EQ(Without(Presented(t, run.imported.state), differ),
            Without(Presented(t, run.updated.state), differ))
      << "the import differs from the object";
  // `import_service_form` is missing here on purpose of the check: those attributes may look
  // different in the state, but a plan with the last config must still find nothing to change in
  // them.
  std::vector<std::string> planned_apart = l.import_unread;
  planned_apart.insert(planned_apart.end(), l.import_respelled.begin(), l.import_respelled.end());
  if (!unchanged("the plan after the import", run.imported, last, planned_apart)) return run;
  if (!hook(l.after_import)) return run;

  // Uses the state and blob from before the import, which still belong to the same object, so
  // differences allowed for the import can't affect the delete.
  run.destroyed = Destroy(t, run.updated.state, run.updated.priv);
  if (!run.destroyed.diags.ok() || !run.destroyed.state.is_null()) {
    ADD_FAILURE() << "destroy failed: " << run.destroyed.diags.text();
    return run;
  }
  // HasFailure also counts failures that didn't stop the run, and those recorded earlier in the
  // same test, so `complete` stands for a test without any failure up to this point.
  run.complete = !::testing::Test::HasFailure();
  return run;
}

// Filters the emulator's journal by method, where "*" stands for any, and by a glob on the path.
// Only authenticated requests are returned, so one the emulator turned down for its credentials
// doesn't add to a count.
std::vector<nlohmann::json> ProviderHarness::Requests(const std::string& method,
                                                      const std::string& path) {
  std::vector<nlohmann::json> out;
  for (const auto& r : emulator_.Journal()) {
    if (!r.is_object() || (method != "*" && r.value("method", "") != method)) continue;
    std::string full = r.value("path", "");
    const std::string base = "/api/ombrix/v1.0/";
    // Cuts off the API base so that tests can write short patterns: "/api/ombrix/v1.0/groups/5f"
    // is matched as "groups/5f". A path outside the base is matched in full.
    std::string rel = full.rfind(base, 0) == 0 ? full.substr(base.size()) : full;
    if (ko::emulator::GlobMatch(path, rel) && r.value("authenticated", false)) out.push_back(r);
  }
  return out;
}

}  // namespace kotest

namespace plugin {
// gtest finds PrintTo by the namespace of the argument type, so it has to be declared in `plugin`,
// beside Value. With it a failed EXPECT_EQ on two values prints them in the form of Show.
void PrintTo(const Value& v, std::ostream* os) { *os << kotest::Show(v); }
}  // namespace plugin
