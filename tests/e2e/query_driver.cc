// query_driver: plays the host's query command against the real plugin. It launches the plugin
// as a host does, configures the provider, lists the objects of one list resource type, asks for
// the configuration of each and writes what `terraform query -generate-config-out=FILE` writes:
// a `resource` block and an `import` block (by identity) per result.
//
// Usage: query_driver --plugin BINARY --type TYPE [--config JSON] [--name NAME] [--limit N]
//                     [--out FILE] [--plugin-log FILE] [--base-url URL] [--public-key KEY]
//                     [--private-key KEY]
// The provider's keys and address default to KORVANE_OMBRIX_PUBLIC_KEY, _PRIVATE_KEY and
// _BASE_URL. Each result is a line on stdout: the list block's address, the identity and the
// display name, separated by tabs; diagnostics go to stderr. Exit status: 0 when no error
// diagnostic came, 1 otherwise, 2 for bad usage.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "plugin/json_codec.h"
#include "plugin/msgpack_codec.h"
#include "tests/e2e/query_hcl.h"
#include "tests/e2e/query_schema.h"
#include "tests/e2e/query_session.h"

namespace query {
namespace {

// What terraform tells the provider it is.
constexpr const char* kHostVersion = "1.14.0";
// A deadline for each call, so that a plugin that stops answering cannot hang a test.
constexpr std::chrono::minutes kCallDeadline(5);

struct Options {
  std::string plugin, type, config = "{}", name = "all", out, plugin_log;
  std::string provider = "korvaneombrix";
  int64_t limit = 100;
  std::map<std::string, std::string> provider_config;  // attribute -> value
};

// One listed object.
struct Listed {
  std::string display_name;
  Value identity;
  tfplugin5::DynamicValue state;  // under the resource schema, as received
};

void SetDeadline(grpc::ClientContext& ctx) {
  ctx.set_deadline(std::chrono::system_clock::now() + kCallDeadline);
}

std::string PathText(const tfplugin5::AttributePath& path) {
  std::string out;
  for (const auto& s : path.steps()) {
    if (s.has_attribute_name()) {
      out += (out.empty() ? "" : ".") + s.attribute_name();
    } else if (s.has_element_key_string()) {
      out += "[\"" + s.element_key_string() + "\"]";
    } else {
      out += "[" + std::to_string(s.element_key_int()) + "]";
    }
  }
  return out;
}

class Driver {
 public:
  explicit Driver(Options opts) : opts_(std::move(opts)) {}

  int Run() {
    auto session = PluginSession::Start(opts_.plugin);
    if (!session.ok()) {
      Fail(session.err.message());
      return 1;
    }
    session_ = std::move(session.value);
    const bool done = Schemas() && Configure() && List() && Generate() && Write();
    if (Error e = session_->Shutdown()) Warn(e.message());
    if (!opts_.plugin_log.empty()) std::ofstream(opts_.plugin_log) << session_->Log();
    return done && !failed_ ? 0 : 1;
  }

 private:
  std::string ListAddress() const { return "list." + opts_.type + "." + opts_.name; }

  // Shows an error; always false.
  bool Fail(const std::string& msg) {
    std::cerr << "Error: " << msg << "\n\n";
    failed_ = true;
    return false;
  }
  void Warn(const std::string& msg) { std::cerr << "Warning: " << msg << "\n\n"; }

  // Prints the diagnostics as the host shows them; false when one is an error.
  template <class Diags>
  bool Report(const Diags& diags, const std::string& during) {
    bool ok = true;
    for (const auto& d : diags) {
      const bool error = d.severity() != tfplugin5::Diagnostic::WARNING;
      ok = ok && !error;
      std::cerr << (error ? "Error: " : "Warning: ") << d.summary() << "\n  (" << during;
      if (d.has_attribute() && d.attribute().steps_size() > 0)
        std::cerr << ", at " << PathText(d.attribute());
      std::cerr << ")\n";
      if (!d.detail().empty()) std::cerr << "  " << d.detail() << "\n";
      std::cerr << "\n";
    }
    if (!ok) failed_ = true;
    return ok;
  }

  // True (with the error shown) when the call failed.
  bool CallFailed(const grpc::Status& s, const std::string& method) {
    if (s.ok()) return false;
    return !Fail(method + " failed: rpc error code " + std::to_string(s.error_code()) + ": " +
                 s.error_message());
  }

  // Reads a schema block; false (with the error shown) when it cannot be read.
  bool ReadBlock(Result<BlockSchema> r, const std::string& what, BlockSchema* out) {
    if (!r.ok()) return Fail("the " + what + " schema is unreadable: " + r.err.message());
    *out = std::move(r.value);
    return true;
  }

  bool Encode(const Value& v, const Type& t, tfplugin5::DynamicValue* out) {
    auto bytes = plugin::MsgpackEncode(v, t);
    if (!bytes.ok()) return Fail("cannot encode a value: " + bytes.err.message());
    out->set_msgpack(bytes.value);
    return true;
  }

  // Decodes an answer's value strictly under `t`, as the host does.
  bool Decode(const tfplugin5::DynamicValue& dv, const Type& t, const std::string& what,
              Value* out) {
    auto v = dv.msgpack().empty() && !dv.json().empty() ? plugin::JsonDecode(dv.json(), t)
                                                        : plugin::MsgpackDecode(dv.msgpack(), t);
    if (!v.ok()) return Fail("the plugin answered an invalid " + what + ": " + v.err.message());
    if (v.value.contains_unknown())
      return Fail("the plugin answered a " + what + " holding unknown values");
    *out = std::move(v.value);
    return true;
  }

  // GetProviderSchema and GetResourceIdentitySchemas: the type must be listable, managed and
  // have an identity.
  bool Schemas() {
    tfplugin5::GetProviderSchema::Response resp;
    {
      grpc::ClientContext ctx;
      SetDeadline(ctx);
      if (CallFailed(session_->provider().GetSchema(&ctx, {}, &resp), "GetProviderSchema"))
        return false;
    }
    if (!Report(resp.diagnostics(), "GetProviderSchema")) return false;
    generates_config_ = resp.server_capabilities().generate_resource_config();
    const auto list = resp.list_resource_schemas().find(opts_.type);
    if (list == resp.list_resource_schemas().end()) {
      std::string served;
      for (const auto& [name, _] : resp.list_resource_schemas()) served += " " + name;
      return Fail("the provider has no list resource " + opts_.type +
                  " (it lists:" + (served.empty() ? " none" : served) + ")");
    }
    const auto res = resp.resource_schemas().find(opts_.type);
    if (res == resp.resource_schemas().end())
      return Fail("the list resource " + opts_.type + " has no managed resource type");
    if (!ReadBlock(BlockFromProto(resp.provider().block()), "provider", &provider_) ||
        !ReadBlock(BlockFromProto(list->second.block()), "list configuration", &list_) ||
        !ReadBlock(BlockFromProto(res->second.block()), "resource", &resource_))
      return false;

    tfplugin5::GetResourceIdentitySchemas::Response ids;
    grpc::ClientContext ctx;
    SetDeadline(ctx);
    if (CallFailed(session_->provider().GetResourceIdentitySchemas(&ctx, {}, &ids),
                   "GetResourceIdentitySchemas") ||
        !Report(ids.diagnostics(), "GetResourceIdentitySchemas"))
      return false;
    const auto id = ids.identity_schemas().find(opts_.type);
    if (id == ids.identity_schemas().end())
      return Fail("Identity schema not found for resource type " + opts_.type +
                  "; this is a bug in the provider - please report it there");
    return ReadBlock(IdentityFromProto(id->second), "identity", &identity_);
  }

  // PrepareProviderConfig, then Configure, with the given arguments set and the rest null.
  bool Configure() {
    plugin::ValueMap cfg;
    for (const auto& a : provider_.attributes) {
      const auto it = opts_.provider_config.find(a.name);
      if (it != opts_.provider_config.end() && !it->second.empty()) cfg[a.name] = it->second;
    }
    tfplugin5::DynamicValue config;
    if (!Encode(Value(cfg), ImpliedType(provider_), &config)) return false;
    {
      tfplugin5::PrepareProviderConfig::Request req;
      *req.mutable_config() = config;
      tfplugin5::PrepareProviderConfig::Response resp;
      grpc::ClientContext ctx;
      SetDeadline(ctx);
      if (CallFailed(session_->provider().PrepareProviderConfig(&ctx, req, &resp),
                     "PrepareProviderConfig") ||
          !Report(resp.diagnostics(), "PrepareProviderConfig"))
        return false;
    }
    tfplugin5::Configure::Request req;
    req.set_terraform_version(kHostVersion);
    *req.mutable_config() = config;
    req.mutable_client_capabilities()->set_write_only_attributes_allowed(true);
    tfplugin5::Configure::Response resp;
    grpc::ClientContext ctx;
    SetDeadline(ctx);
    return !CallFailed(session_->provider().Configure(&ctx, req, &resp), "ConfigureProvider") &&
           Report(resp.diagnostics(), "ConfigureProvider");
  }

  // ValidateListResourceConfig, then the ListResource stream until its end, an error, or the
  // limit (the stream is then cancelled, as the host does).
  bool List() {
    const Type list_type = ImpliedType(list_);
    auto cfg = plugin::JsonDecode(opts_.config, list_type);
    if (!cfg.ok())
      return Fail("the --config JSON does not fit the config block of " + opts_.type + ": " +
                  cfg.err.message());
    tfplugin5::DynamicValue config, include, limit;
    if (!Encode(cfg.value, list_type, &config) ||
        !Encode(Value(true), Type::Prim(Type::K::Bool), &include) ||
        !Encode(Value(opts_.limit), Type::Prim(Type::K::Number), &limit))
      return false;
    {
      tfplugin5::ValidateListResourceConfig::Request req;
      req.set_type_name(opts_.type);
      *req.mutable_config() = config;
      *req.mutable_include_resource_object() = include;
      *req.mutable_limit() = limit;
      tfplugin5::ValidateListResourceConfig::Response resp;
      grpc::ClientContext ctx;
      SetDeadline(ctx);
      if (CallFailed(session_->provider().ValidateListResourceConfig(&ctx, req, &resp),
                     "ValidateListResourceConfig") ||
          !Report(resp.diagnostics(), "ValidateListResourceConfig"))
        return false;
    }
    if (opts_.limit == 0) return true;  // the host reads nothing
    tfplugin5::ListResource::Request req;
    req.set_type_name(opts_.type);
    *req.mutable_config() = config;
    req.set_include_resource_object(true);
    req.set_limit(opts_.limit);
    grpc::ClientContext ctx;
    SetDeadline(ctx);
    auto reader = session_->provider().ListResource(&ctx, req);
    tfplugin5::ListResource::Event ev;
    bool cancelled = false, ok = true;
    while (reader->Read(&ev)) {
      const bool clean = Report(ev.diagnostic(), "ListResource " + ListAddress());
      if (clean) ok = Take(ev) && ok;
      if (!clean || static_cast<int64_t>(listed_.size()) >= opts_.limit) {
        ok = ok && clean;
        cancelled = true;
        ctx.TryCancel();
        break;
      }
    }
    const grpc::Status s = reader->Finish();
    if (!cancelled && CallFailed(s, "ListResource")) return false;
    if (ok && listed_.empty()) Warn("list block(s) [" + ListAddress() + "] returned 0 results");
    return ok;
  }

  // Keeps one event's result; an event with only warnings and no identity is skipped.
  bool Take(const tfplugin5::ListResource::Event& ev) {
    if (!ev.has_identity() || ev.identity().identity_data().msgpack().empty()) {
      if (ev.diagnostic_size() > 0) return true;
      return Fail("missing identity data in ListResource event for " + opts_.type);
    }
    Listed item{ev.display_name(), {}, ev.resource_object()};
    if (!Decode(ev.identity().identity_data(), ImpliedType(identity_), "identity", &item.identity))
      return false;
    if (item.identity.is_null())
      return Fail("the listed object \"" + ev.display_name() + "\" has a null identity");
    if (!ev.has_resource_object())
      return Fail("the listed object \"" + ev.display_name() + "\" came without its state");
    Value state;
    if (!Decode(ev.resource_object(), ImpliedType(resource_), "resource object", &state))
      return false;
    if (state.is_null())
      return Fail("the listed object \"" + ev.display_name() + "\" has a null state");
    std::string identity_text;
    for (const auto& a : identity_.attributes) {
      const Value& v = plugin::Field(item.identity, a.name);
      if (!v.is_null())
        identity_text += (identity_text.empty() ? "" : ", ") + a.name + "=" + HclExpression(v);
    }
    std::cout << ListAddress() << "\t" << identity_text << "\t" << ev.display_name() << "\n";
    listed_.push_back(std::move(item));
    return true;
  }

  // The configuration of each result: GenerateResourceConfig when the plugin offers it, else
  // the state itself (the host then derives the configuration on its own).
  bool Generate() {
    const Type t = ImpliedType(resource_);
    for (size_t i = 0; i < listed_.size(); ++i) {
      const std::string name = opts_.name + "_" + std::to_string(i);
      Value cfg;
      const tfplugin5::DynamicValue& state = listed_[i].state;
      if (generates_config_) {
        tfplugin5::GenerateResourceConfig::Request req;
        req.set_type_name(opts_.type);
        *req.mutable_state() = state;
        tfplugin5::GenerateResourceConfig::Response resp;
        grpc::ClientContext ctx;
        SetDeadline(ctx);
        if (CallFailed(session_->provider().GenerateResourceConfig(&ctx, req, &resp),
                       "GenerateResourceConfig") ||
            !Report(resp.diagnostics(), "GenerateResourceConfig " + opts_.type + "." + name) ||
            !Decode(resp.config(), t, "generated configuration", &cfg))
          return false;
      } else if (!Decode(state, t, "resource object", &cfg)) {
        return false;
      }
      text_ += "\n" + ResourceBlock(opts_.type, name, opts_.provider, resource_, cfg) + "\n" +
               ImportBlock(opts_.type + "." + name, opts_.provider, identity_, listed_[i].identity);
    }
    return true;
  }

  bool Write() {
    if (opts_.out.empty()) return true;
    std::ofstream f(opts_.out);
    f << "# __generated__ by query_driver from list \"" << opts_.type << "\" \"" << opts_.name
      << "\"\n# Please review these resources and move them into your main configuration files.\n"
      << text_;
    f.close();
    if (!f) return Fail("cannot write " + opts_.out);
    return true;
  }

  Options opts_;
  std::unique_ptr<PluginSession> session_;
  BlockSchema provider_, list_, resource_, identity_;
  bool generates_config_ = false;
  bool failed_ = false;
  std::vector<Listed> listed_;
  std::string text_;
};

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Reads the command line; an error text for bad usage.
Result<Options> ParseArgs(int argc, char** argv) {
  Options o;
  o.provider_config = {{"base_url", Env("KORVANE_OMBRIX_BASE_URL")},
                       {"public_key", Env("KORVANE_OMBRIX_PUBLIC_KEY")},
                       {"private_key", Env("KORVANE_OMBRIX_PRIVATE_KEY")}};
  const std::map<std::string, std::string*> flags = {
      {"--plugin", &o.plugin},
      {"--type", &o.type},
      {"--config", &o.config},
      {"--name", &o.name},
      {"--out", &o.out},
      {"--plugin-log", &o.plugin_log},
      {"--provider", &o.provider},
      {"--base-url", &o.provider_config["base_url"]},
      {"--public-key", &o.provider_config["public_key"]},
      {"--private-key", &o.provider_config["private_key"]}};
  for (int i = 1; i < argc; i += 2) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) return Error(flag + " needs a value");
    if (flag == "--limit") {
      char* end = nullptr;
      o.limit = std::strtoll(argv[i + 1], &end, 10);
      if (*argv[i + 1] == '\0' || *end != '\0' || o.limit < 0)
        return Error("--limit needs a whole number >= 0");
      continue;
    }
    const auto it = flags.find(flag);
    if (it == flags.end()) return Error("unknown option " + flag);
    *it->second = argv[i + 1];
  }
  if (o.plugin.empty() || o.type.empty()) return Error("--plugin and --type are required");
  return o;
}

}  // namespace
}  // namespace query

int main(int argc, char** argv) {
  auto opts = query::ParseArgs(argc, argv);
  if (!opts.ok()) {
    std::cerr << "query_driver: " << opts.err.message() << "\n"
              << "usage: query_driver --plugin BINARY --type TYPE [--config JSON] [--name NAME]"
                 " [--limit N] [--out FILE] [--plugin-log FILE] [--provider NAME]"
                 " [--base-url URL] [--public-key KEY] [--private-key KEY]\n";
    return 2;
  }
  return query::Driver(std::move(opts.value)).Run();
}
