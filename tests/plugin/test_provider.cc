// The framework tests' provider.
#include "tests/plugin/test_provider.h"

#include <algorithm>
#include <cctype>

#include "plugin/resource_data.h"

namespace plugin {

// Provides an in-memory provider for framework tests, with a resource and a data source that work
// on one shared TestStore, plus a printer for values in test failures. Configure hands the store
// on as the meta, and the callbacks cast it back. Create and update turn the planned data into a
// record, adding what a real service would choose, store it under the store's mutex, then release
// the mutex and load the record back through ReadThing. State therefore reflects what the store
// holds, not what the configuration said.
void PrintTo(const Value& v, std::ostream* os) {
  switch (v.kind()) {
    case Value::Kind::Null:
      *os << "null";
      break;
    case Value::Kind::Unknown:
      *os << "(unknown)";
      break;
    case Value::Kind::Bool:
      *os << (v.as_bool() ? "true" : "false");
      break;
    case Value::Kind::Int:
      *os << v.as_int();
      break;
    // The suffix tells a float from an integer: 3.0 prints as 3f and the integer 3 as 3.
    case Value::Kind::Float:
      *os << v.as_float() << "f";
      break;
    // The quotes keep the string "10" apart from the number 10.
    case Value::Kind::String:
      *os << '"' << v.as_string() << '"';
      break;
    case Value::Kind::List: {
      *os << '[';
      // Empty for the first element only, so no separator leads or trails.
      const char* sep = "";
      for (const auto& e : v.as_list()) {
        *os << sep;
        PrintTo(e, os);
        sep = ", ";
      }
      *os << ']';
      break;
    }
    case Value::Kind::Map: {
      *os << '{';
      const char* sep = "";
      for (const auto& [k, e] : v.as_map()) {
        *os << sep << k << ": ";
        PrintTo(e, os);
        sep = ", ";
      }
      *os << '}';
      break;
    }
  }
}

}  // namespace plugin

namespace plugin::testing {
namespace {

// Sets the type alone; callers add the flags, and an attribute given none keeps the Schema
// defaults.
Schema Attr(Kind k) {
  Schema s;
  s.type = k;
  return s;
}

std::shared_ptr<Resource> RuleBlock() {
  auto r = std::make_shared<Resource>();
  Schema port = Attr(Kind::Int);
  port.required = true;
  // Accepts 1 to 65535, so 0 and 65536 are both errors. The key is put in the message to show
  // which element failed.
  port.validate_func = [](const Value& v, const std::string& key) {
    ValidationResult res;
    if (v.as_int() <= 0 || v.as_int() > 65535) res.errors.push_back(Error(key + " out of range"));
    return res;
  };
  r->schema["port"] = port;
  Schema proto = Attr(Kind::String);
  proto.optional = true;
  proto.default_value = Value("tcp");
  r->schema["protocol"] = proto;
  Schema rid = Attr(Kind::String);
  // Never configured: Record derives it from the port.
  rid.computed = true;
  r->schema["rule_id"] = rid;
  return r;
}

std::shared_ptr<Resource> ZoneBlock() {
  auto r = std::make_shared<Resource>();
  Schema name = Attr(Kind::String);
  name.required = true;
  r->schema["zone_name"] = name;
  Schema nodes = Attr(Kind::Int);
  // Can be configured or left to the service; Record replaces a count of 0 with 3.
  nodes.optional = true;
  nodes.computed = true;
  r->schema["nodes"] = nodes;
  return r;
}

// A grant: every attribute optional+computed, like a role of a database user.
std::shared_ptr<Resource> GrantElem() {
  auto r = std::make_shared<Resource>();
  for (const char* n : {"role", "db", "scope"}) {
    Schema a = Attr(Kind::String);
    a.optional = true;
    a.computed = true;
    r->schema[n] = a;
  }
  // Must follow the loop, which assigns a whole new Schema to each name and would discard a
  // validator set earlier.
  r->schema["role"].validate_func = [](const Value& v, const std::string& key) {
    ValidationResult res;
    if (v.as_string() == "bad") res.errors.push_back(Error(key + " must not be bad"));
    return res;
  };
  return r;
}

std::shared_ptr<Resource> LabelElem() {
  auto r = std::make_shared<Resource>();
  Schema key = Attr(Kind::String);
  key.optional = true;
  r->schema["key"] = key;
  Schema value = Attr(Kind::String);
  // Unlike the key, the value is also computed, so one element mixes both kinds of attribute.
  value.optional = true;
  value.computed = true;
  r->schema["value"] = value;
  return r;
}

std::shared_ptr<Resource> SettingsElem() {
  auto r = std::make_shared<Resource>();
  Schema en = Attr(Kind::Bool);
  en.required = true;  // not applied: map-of-resource elements only name keys
  // Fails for every input, so a single call to it shows up as an error in the test.
  en.validate_func = [](const Value&, const std::string& key) {
    ValidationResult res;
    res.errors.push_back(Error(key + " must never be validated"));
    return res;
  };
  r->schema["enabled"] = en;
  r->schema["level"] = Attr(Kind::Int);
  return r;
}

std::string Lower(const Value& v) {
  std::string s = v.as_string();
  // Going through unsigned char matters: passing a negative char to tolower is undefined.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

Meta StoreMeta(const std::shared_ptr<TestStore>& s) { return s; }
// The cast has no run-time check, so the meta must be non-null and come from StoreMeta.
TestStore& StoreOf(const Meta& m) { return *static_cast<TestStore*>(m.get()); }

// Attributes that Record copies unchanged at first. It fills grant, label and status separately,
// so they are not listed.
const char* kWritten[] = {"name", "size", "region",   "comment", "version", "tags",
                          "rule", "zone", "settings", "secret",  "enabled"};

// Locks the store itself, so a caller must have released the mutex first. A missing object is not
// an error: the id is cleared, which marks the resource as gone.
Error ReadThing(const Context* /*ctx*/, ResourceData& d, const Meta& meta) {
  TestStore& st = StoreOf(meta);
  std::lock_guard<std::mutex> lock(st.mu);
  auto it = st.objects.find(d.Id());
  if (it == st.objects.end()) {
    d.SetId("");
    return {};
  }
  for (const auto& [k, v] : it->second)
    if (Error e = d.Set(k, v)) return e;
  return {};
}

// Copies the written attributes into the record; rules and zones get service-side values.
ValueMap Record(ResourceData& d) {
  ValueMap rec;
  for (const char* k : kWritten) rec[k] = d.Get(k);
  // Replaces the copy made by the loop: a configured "V1" is stored as "v1". The schema's
  // same_func compares through the same Lower, so this is not seen as a change.
  rec["version"] = Value(Lower(d.Get("version")));  // the service's form
  ValueList rules;
  for (const auto& r : d.Get("rule").as_list()) {
    ValueMap m = r.as_map();
    // Port 80 gets the id "r-80", so a rule keeps its id for as long as its port stays the same.
    m["rule_id"] = Value("r-" + std::to_string(m["port"].as_int()));
    rules.push_back(Value(m));
  }
  rec["rule"] = Value(rules);
  ValueList zones;
  for (const auto& z : d.Get("zone").as_list()) {
    ValueMap m = z.as_map();
    if (m["nodes"].as_int() == 0) m["nodes"] = Value(3);
    zones.push_back(Value(m));
  }
  rec["zone"] = Value(zones);
  // Grants and labels left to the service get the service's own.
  rec["grant"] = d.Get("grant");
  // Only an empty list gets the default grant; configured grants are kept as they are.
  if (rec["grant"].as_list().empty())
    rec["grant"] = Value(ValueList{
        Value(ValueMap{{"role", Value("reader")}, {"db", Value("admin")}, {"scope", Value("")}})});
  rec["label"] = d.Get("label");
  if (rec["label"].as_list().empty())
    rec["label"] =
        Value(ValueList{Value(ValueMap{{"key", Value("origin")}, {"value", Value("service")}})});
  // Holds after a create; update overwrites it in the record it stores.
  rec["status"] = Value("READY");
  return rec;
}

}  // namespace

// Depends on length alone: "ab" and "cd" both give 2222, and "abc" gives 3333. An empty string
// gives 0.
int64_t TagHash(const Value& v) { return static_cast<int64_t>(v.as_string().size()) * 1111; }

std::shared_ptr<Provider> MakeTestProvider(std::shared_ptr<TestStore> store) {
  auto p = std::make_shared<Provider>();
  Schema key = Attr(Kind::String);
  key.required = true;
  key.default_func = EnvDefaultFunc("KO_TEST_API_KEY", Value(""));
  key.description = "The API key";
  p->schema["api_key"] = key;
  // The lambda holds a shared pointer, so the store lives at least as long as the provider.
  // Providers made with the same store see the same objects.
  p->configure = [store](ResourceData& d) {
    ConfigureResult r;
    // This one key value makes configuration fail, and the result then carries no meta.
    if (d.Get("api_key").as_string() == "reject") {
      r.err = Error("invalid api key");
      return r;
    }
    r.meta = StoreMeta(store);
    return r;
  };

  auto t = std::make_shared<Resource>();
  Schema name = Attr(Kind::String);
  name.required = true;
  // Changing the name calls for a replacement instead of an update.
  name.force_new = true;
  t->schema["name"] = name;
  Schema size = Attr(Kind::Int);
  size.optional = true;
  size.default_value = Value(10);
  t->schema["size"] = size;
  Schema region = Attr(Kind::String);
  region.optional = true;
  region.default_func = EnvDefaultFunc("KO_TEST_REGION", Value("eu"));
  t->schema["region"] = region;
  Schema comment = Attr(Kind::String);
  comment.optional = true;
  // "bad" gives an error and "meh" only a warning, so both outcomes can be reached through one
  // attribute.
  comment.validate_func = [](const Value& v, const std::string& key) {
    ValidationResult res;
    if (v.as_string() == "bad") res.errors.push_back(Error(key + " must not be bad"));
    if (v.as_string() == "meh") res.warnings.push_back(key + " is meh");
    return res;
  };
  t->schema["comment"] = comment;
  Schema status = Attr(Kind::String);
  status.computed = true;
  status.changed_by = {"*"};  // every update sets it
  t->schema["status"] = status;
  Schema version = Attr(Kind::String);
  version.optional = true;
  version.computed = true;
  version.same_func = SameBy(Lower);  // "V1" and "v1" are one version
  t->schema["version"] = version;
  Schema tags = Attr(Kind::Set);
  tags.optional = true;
  tags.elem = Kind::String;
  // Tags use their own hash function; the zone and label sets leave set_func unset.
  tags.set_func = TagHash;
  t->schema["tags"] = tags;
  Schema rule = Attr(Kind::List);
  rule.optional = true;
  rule.elem = RuleBlock();
  rule.description = "A firewall rule";
  t->schema["rule"] = rule;
  Schema zone = Attr(Kind::Set);
  zone.optional = true;
  zone.elem = ZoneBlock();
  t->schema["zone"] = zone;
  // Optional and computed as a whole block: left out, it comes back with the reader grant that
  // Record adds.
  Schema grant = Attr(Kind::List);
  grant.optional = true;
  grant.computed = true;
  grant.elem = GrantElem();
  t->schema["grant"] = grant;
  Schema label = Attr(Kind::Set);
  label.optional = true;
  label.computed = true;
  label.elem = LabelElem();
  t->schema["label"] = label;
  Schema settings = Attr(Kind::Map);
  settings.optional = true;
  settings.elem = SettingsElem();
  t->schema["settings"] = settings;
  Schema secret = Attr(Kind::String);
  secret.optional = true;
  secret.sensitive = true;
  t->schema["secret"] = secret;
  Schema enabled = Attr(Kind::Bool);
  enabled.optional = true;
  t->schema["enabled"] = enabled;

  t->create = [](const Context* ctx, ResourceData& d, const Meta& meta) -> Error {
    TestStore& st = StoreOf(meta);
    std::string id;
    {
      // The lock covers both the id counter and the insertion. Its scope must end before
      // ReadThing, which locks the same mutex and would otherwise deadlock.
      std::lock_guard<std::mutex> lock(st.mu);
      id = "t-" + std::to_string(st.next_id++);
      st.objects[id] = Record(d);
    }
    // Set before the failure switch is checked, so a failed create still leaves an id and a stored
    // object, as when a service accepts a request and the wait for it fails.
    d.SetId(id);
    if (st.fail_create_after_id) return Error("error waiting for thing: boom");
    return ReadThing(ctx, d, meta);
  };
  t->read = ReadThing;
  t->update = [](const Context* ctx, ResourceData& d, const Meta& meta) -> Error {
    TestStore& st = StoreOf(meta);
    {
      std::lock_guard<std::mutex> lock(st.mu);
      auto it = st.objects.find(d.Id());
      // Unlike a read, updating an object that is gone is an error.
      if (it == st.objects.end()) return Error("error updating thing (" + d.Id() + "): not found");
      ValueMap rec = Record(d);
      rec["status"] = Value("UPDATED");
      it->second = rec;
    }
    return ReadThing(ctx, d, meta);
  };
  t->del = [](const Context* ctx, ResourceData& d, const Meta& meta) -> Error {
    TestStore& st = StoreOf(meta);
    std::function<Error(const Context*)> before;
    {
      std::lock_guard<std::mutex> lock(st.mu);
      // The hook is copied under the lock but called without it, so it can block or use the store
      // itself.
      before = st.before_delete;
    }
    if (before) {
      // An error from the hook ends the delete with the object still stored.
      if (Error e = before(ctx)) return e;
    }
    std::lock_guard<std::mutex> lock(st.mu);
    // Erasing an id that is not there does nothing, so deleting twice succeeds.
    st.objects.erase(d.Id());
    return {};
  };
  t->importer = ImportStatePassthrough;
  p->resources["test_thing"] = t;

  auto ds = std::make_shared<Resource>();
  Schema dname = Attr(Kind::String);
  dname.required = true;
  ds->schema["name"] = dname;
  auto result_elem = std::make_shared<Resource>();
  Schema rid = Attr(Kind::String);
  rid.computed = true;
  result_elem->schema["id"] = rid;
  Schema rsize = Attr(Kind::Int);
  rsize.computed = true;
  result_elem->schema["size"] = rsize;
  Schema results = Attr(Kind::List);
  results.computed = true;
  results.elem = result_elem;
  ds->schema["results"] = results;
  ds->read = [](const Context* /*ctx*/, ResourceData& d, const Meta& meta) -> Error {
    TestStore& st = StoreOf(meta);
    std::lock_guard<std::mutex> lock(st.mu);
    ValueList out;
    // No match gives an empty list, not an error. The at() calls throw on a record without a name
    // or size; Record writes both.
    for (const auto& [id, rec] : st.objects)
      if (rec.at("name") == d.Get("name"))
        out.push_back(Value(ValueMap{{"id", Value(id)}, {"size", rec.at("size")}}));
    // Built from the name, so looking up "a" gives "lookup-a" each time, whatever was found.
    d.SetId("lookup-" + d.Get("name").as_string());
    return d.Set("results", Value(out));
  };
  p->data_sources["test_lookup"] = ds;
  return p;
}

}  // namespace plugin::testing
