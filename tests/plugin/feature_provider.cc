// The framework tests' provider with identity, a list resource, a function and an ephemeral
// type.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <vector>

#include "plugin/ephemeral.h"
#include "plugin/function.h"
#include "plugin/identity.h"
#include "plugin/list_resource.h"
#include "plugin/resource_data.h"
#include "tests/plugin/test_provider.h"

namespace plugin::testing {
namespace {

// The cast is unchecked, so this holds while the meta handed to the callbacks is a TestStore. The
// reference does not keep the store alive.
TestStore& StoreOf(const Meta& m) { return *static_cast<TestStore*>(m.get()); }

// The attributes that KeyedRecord stores. password is left out, so the write-only value does not
// reach the store. Another stored attribute has to be added here and in the fixture's PutKeyed.
const char* kKeyedAttrs[] = {"project", "name", "zone", "note", "size", "secret", "status", "rule"};

// Serves as read and as the last step of create and update. It takes st.mu itself, and std::mutex
// is not recursive, so callers must have released it.
Error ReadKeyed(const Context* /*ctx*/, ResourceData& d, const Meta& meta) {
  TestStore& st = StoreOf(meta);
  std::lock_guard<std::mutex> lock(st.mu);
  auto it = st.keyed.find(d.Id());
  if (it == st.keyed.end()) {
    // An empty id with no error says that the object is gone, as opposed to a failed read.
    d.SetId("");
    return {};
  }
  for (const auto& [k, v] : it->second)
    if (Error e = d.Set(k, v)) return e;
  return {};
}

// The record the service keeps: what was written, the zone it picks when none is written.
ValueMap KeyedRecord(ResourceData& d, const char* status) {
  ValueMap rec;
  // The loop copies whatever status the plan holds, so the service's own has to be assigned after
  // it. The zone test relies on as_string giving an empty string for a zone that was not written.
  for (const char* k : kKeyedAttrs) rec[k] = d.Get(k);
  if (rec["zone"].as_string().empty()) rec["zone"] = Value("z1");
  rec["status"] = Value(status);
  return rec;
}

std::shared_ptr<Resource> KeyedResource() {
  auto rule = std::make_shared<Resource>();
  rule->schema["port"] = {.type = Kind::Int, .required = true};
  rule->schema["proto"] = {.type = Kind::String, .optional = true, .default_value = Value("tcp")};

  auto r = std::make_shared<Resource>();
  r->schema["project"] = {.type = Kind::String, .required = true, .force_new = true};
  r->schema["name"] = {.type = Kind::String, .required = true, .force_new = true};
  // Updated in place: a declaration whose update would change the identity.
  r->schema["zone"] = {.type = Kind::String, .optional = true, .computed = true};
  r->schema["note"] = {.type = Kind::String, .optional = true};
  r->schema["size"] = {.type = Kind::Int, .optional = true, .default_value = Value(5)};
  r->schema["secret"] = {.type = Kind::String, .optional = true, .sensitive = true};
  r->schema["password"] = {.type = Kind::String, .optional = true, .write_only = true};
  // create stores READY and update stores UPDATED, so the prior status cannot be carried into the
  // plan of an update.
  r->schema["status"] = {.type = Kind::String, .computed = true, .changed_by = {"*"}};
  r->schema["rule"] = {.type = Kind::List, .optional = true, .elem = rule};

  r->create = [](const Context* ctx, ResourceData& d, const Meta& meta) -> Error {
    const std::string id = d.Get("project").as_string() + "/" + d.Get("name").as_string();
    {
      // This block ends before ReadKeyed, which locks the same mutex; with the lock still held the
      // call would deadlock.
      TestStore& st = StoreOf(meta);
      std::lock_guard<std::mutex> lock(st.mu);
      st.keyed[id] = KeyedRecord(d, "READY");
    }
    // ReadKeyed looks the record up by d.Id(), so the id must be set first. Reading back brings
    // the chosen zone and the status into the state.
    d.SetId(id);
    return ReadKeyed(ctx, d, meta);
  };
  r->read = ReadKeyed;
  r->update = [](const Context* ctx, ResourceData& d, const Meta& meta) -> Error {
    {
      TestStore& st = StoreOf(meta);
      std::lock_guard<std::mutex> lock(st.mu);
      // The key can stay d.Id() because project and name, which form it, are force_new and so are
      // not updated in place. The record is replaced as a whole.
      st.keyed[d.Id()] = KeyedRecord(d, "UPDATED");
    }
    return ReadKeyed(ctx, d, meta);
  };
  r->del = [](const Context* /*ctx*/, ResourceData& d, const Meta& meta) -> Error {
    TestStore& st = StoreOf(meta);
    std::lock_guard<std::mutex> lock(st.mu);
    st.keyed.erase(d.Id());
    return {};
  };
  // Looks the object up, as the provider's importers do, so that a missing one is named.
  r->importer = [](const Context* /*ctx*/, std::shared_ptr<ResourceData> d,
                   const Meta& meta) -> ImportResult {
    const std::string id = d->Id();
    // The first slash splits the id: "p1/a/b" gives project "p1" and name "a/b".
    const auto slash = id.find('/');
    if (slash == std::string::npos)
      return Error("invalid import identifier \"" + id + "\": expected PROJECT/NAME");
    TestStore& st = StoreOf(meta);
    std::lock_guard<std::mutex> lock(st.mu);
    if (!st.keyed.count(id)) return Error("no keyed thing \"" + id + "\" exists");
    if (Error e = d->Set("project", Value(id.substr(0, slash)))) return e;
    if (Error e = d->Set("name", Value(id.substr(slash + 1)))) return e;
    return ImportResult({d});
  };

  auto identity = std::make_shared<ResourceIdentity>();
  identity->attributes = {
      {.name = "project", .description = "The project"},
      {.name = "name", .description = "The name"},
      {.name = "zone", .required_for_import = false, .description = "The zone"},
  };
  identity->import_id = [](const Value& v) -> Result<std::string> {
    const std::string project = Field(v, "project").as_string();
    // The length is checked first, so project[0] is not reached for an empty string. "p12" passes;
    // "p" and "px" fail. zone has no part in the identifier, in line with not being required for
    // import.
    const bool ok = project.size() > 1 && project[0] == 'p' &&
                    std::all_of(project.begin() + 1, project.end(),
                                [](unsigned char c) { return std::isdigit(c); });
    if (!ok)
      return InvalidIdentityAttribute("project",
                                      "expected \"p\" and digits, got \"" + project + "\"");
    return project + "/" + Field(v, "name").as_string();
  };
  r->identity = identity;
  return r;
}

std::shared_ptr<ListResourceType> KeyedLister(std::shared_ptr<Resource> keyed) {
  auto l = std::make_shared<ListResourceType>();
  l->schema["project"] = {.type = Kind::String, .required = true};
  l->schema["page_size"] = {.type = Kind::Int, .optional = true, .default_value = Value(2)};
  l->validate = [](const Value& cfg) {
    ValidationResult r;
    if (Field(cfg, "page_size").as_int() < 0) r.errors.push_back(Error("page_size is negative"));
    return r;
  };
  l->list = [keyed](const Context* /*ctx*/, const Value& cfg, bool /*include*/, int64_t /*limit*/,
                    const Meta& meta, const ListEmitFunc& emit) -> Error {
    TestStore& st = StoreOf(meta);
    const std::string project = Field(cfg, "project").as_string();
    if (project.starts_with("missing")) return Error("project \"" + project + "\" not found");
    // Matches are copied under the lock and sent after it is released, so emit runs without the
    // mutex, and a change to the store meanwhile does not affect this listing.
    std::vector<std::pair<std::string, ValueMap>> all;
    int fail_page;
    {
      std::lock_guard<std::mutex> lock(st.mu);
      for (const auto& [id, rec] : st.keyed)
        if (rec.at("project").as_string() == project) all.emplace_back(id, rec);
      fail_page = st.fail_list_page;
      st.list_emitted = 0;
      st.list_told_to_stop = false;
    }
    // At least 1, or the loop below would not advance for a page_size of 0, which validate lets
    // through.
    const size_t page_size =
        static_cast<size_t>(std::max<int64_t>(1, Field(cfg, "page_size").as_int()));
    // With five matches and pages of 2 the starts are 0, 2 and 4. If fail_page is 1, the first two
    // are emitted and the error names page 2. A page past the end, or a negative number, makes
    // nothing fail.
    for (size_t start = 0, page = 0; start < all.size(); start += page_size, ++page) {
      if (static_cast<int>(page) == fail_page)
        return Error("listing the keyed things of project \"" + project + "\" failed at page " +
                     std::to_string(page + 1) + ": service unavailable");
      for (size_t i = start; i < std::min(all.size(), start + page_size); ++i) {
        const auto& [id, rec] = all[i];
        auto state = ListedState(*keyed, [&](ResourceData& d) -> Error {
          d.SetId(id);
          for (const auto& [k, v] : rec)
            if (Error e = d.Set(k, v)) return e;
          return {};
        });
        if (!state.ok()) return state.err;
        const bool more = emit({.display_name = rec.at("name").as_string(), .state = state.value});
        std::lock_guard<std::mutex> lock(st.mu);
        ++st.list_emitted;
        if (!more) {
          st.list_told_to_stop = true;
          return {};
        }
      }
    }
    return {};
  };
  return l;
}

std::shared_ptr<Function> RepeatFunction() {
  auto f = std::make_shared<Function>();
  f->parameters = {
      {.name = "text", .description = "The text; null reads as empty", .allow_null = true},
      {.name = "times", .type = Kind::Int, .description = "How many times, 0 to 100"},
  };
  f->return_type = Kind::String;
  f->summary = "Repeats a text";
  f->impl = [](const std::vector<Value>& args) -> FunctionResult {
    const int64_t times = args[1].as_int();
    // Checked before times is used, which bounds the output at 100 copies. The 1 given with the
    // error is the index of times in args.
    if (args[1].kind() != Value::Kind::Int || times < 0 || times > 100)
      return FunctionResult(Error("times must be a whole number from 0 to 100"), 1);
    std::string out;
    for (int64_t i = 0; i < times; ++i) out += args[0].as_string();
    return Value(out);
  };
  return f;
}

// Fixed points counted from the clock's epoch, so tests can compare renewal times exactly.
std::chrono::system_clock::time_point At(int64_t seconds) {
  return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

std::shared_ptr<EphemeralResource> TokenType() {
  auto e = std::make_shared<EphemeralResource>();
  e->schema["scope"] = {.type = Kind::String, .required = true};
  e->schema["ttl"] = {.type = Kind::Int, .optional = true, .default_value = Value(30)};
  e->schema["token"] = {.type = Kind::String, .computed = true, .sensitive = true};
  e->validate = [](const Value& cfg) {
    ValidationResult r;
    // An unknown ttl is let through, as there is no number to compare yet. 60 passes, 61 does not.
    if (Field(cfg, "ttl").is_known() && Field(cfg, "ttl").as_int() > 60)
      r.errors.push_back(Error("ttl must be at most 60"));
    return r;
  };
  e->open = [](const Context* /*ctx*/, const Value& cfg, const Meta& meta) {
    EphemeralOpenResult r;
    const std::string scope = Field(cfg, "scope").as_string();
    if (scope == "deny") {
      r.notes.push_back(ErrorNote("scope \"deny\" is refused"));
      return r;
    }
    TestStore& st = StoreOf(meta);
    std::lock_guard<std::mutex> lock(st.mu);
    const std::string id = "tok-" + std::to_string(st.next_id++);
    st.tokens[id] = scope;
    r.result = Value(ValueMap{{"token", Value("secret-" + scope)}});
    // The id is what renew and close get back to find the token. With the default ttl of 30 the
    // renewal time is At(1030).
    r.private_data = id;
    r.renew_at = At(1000 + Field(cfg, "ttl").as_int());
    return r;
  };
  e->renew = [](const Context* /*ctx*/, const std::string& priv, const Meta& meta) {
    EphemeralRenewResult r;
    TestStore& st = StoreOf(meta);
    std::lock_guard<std::mutex> lock(st.mu);
    if (!st.tokens.count(priv)) {
      r.notes.push_back(ErrorNote("token " + priv + " is gone"));
      return r;
    }
    ++st.renewals;
    r.private_data = priv;
    r.renew_at = At(2000);
    return r;
  };
  e->close = [](const Context* /*ctx*/, const std::string& priv, const Meta& meta) {
    TestStore& st = StoreOf(meta);
    std::lock_guard<std::mutex> lock(st.mu);
    // erase returns how many entries it removed, so closing a token twice gives a warning the
    // second time and not an error.
    if (st.tokens.erase(priv) == 0)
      return Notes{WarningNote("token " + priv + " was already gone")};
    return Notes{};
  };
  return e;
}

}  // namespace

// Extends the base test provider. The resource and its lister share one Resource, so listed states
// are built with the schema that the other calls use.
std::shared_ptr<Provider> MakeFeatureProvider(std::shared_ptr<TestStore> store) {
  auto p = MakeTestProvider(std::move(store));
  auto keyed = KeyedResource();
  p->resources["test_keyed"] = keyed;
  p->list_resources["test_keyed"] = KeyedLister(keyed);
  p->functions["repeat"] = RepeatFunction();
  p->ephemeral_resources["test_token"] = TokenType();
  return p;
}

}  // namespace plugin::testing
