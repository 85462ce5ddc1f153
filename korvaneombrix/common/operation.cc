// The operation kit: the provider value unpacked once for every operation.
#include "korvaneombrix/common/operation.h"

#include <utility>

namespace korvaneombrix {
namespace {

const Configured* ConfiguredOf(const plugin::Meta& meta) {
  const auto* p = static_cast<const Configured*>(meta.get());
  return p != nullptr && p->client ? p : nullptr;
}

}  // namespace

plugin::CrudFunc Operation(OperationBody op) {
  return [op](const Context* ctx, plugin::ResourceData& d, const plugin::Meta& meta) {
    const Configured* p = ConfiguredOf(meta);
    if (p == nullptr) return NotConfigured();
    return op(ctx, d, *p->client);
  };
}

plugin::CrudFunc Operation(WaitingOperationBody op) {
  return [op](const Context* ctx, plugin::ResourceData& d, const plugin::Meta& meta) {
    const Configured* p = ConfiguredOf(meta);
    if (p == nullptr) return NotConfigured();
    return op(ctx, d, *p->client, p->clock != nullptr ? *p->clock : *plugin::Clock::Real());
  };
}

plugin::ImportFunc Operation(ImportOperationBody op) {
  return [op](const Context* ctx, std::shared_ptr<plugin::ResourceData> d,
              const plugin::Meta& meta) -> plugin::ImportResult {
    const Configured* p = ConfiguredOf(meta);
    if (p == nullptr) return NotConfigured();
    return op(ctx, std::move(d), *p->client);
  };
}

base::Error NotConfigured() { return base::Error("the provider is not configured: no API client"); }

base::Error Prefixed(const std::string& prefix, const base::Error& cause) {
  return base::Error(prefix + ": " + cause.message(), cause.detail());
}

base::Error SetFields(plugin::ResourceData& d, const std::string& what,
                      const std::vector<FieldValue>& fields) {
  for (const FieldValue& f : fields) {
    if (base::Error e = d.Set(f.name, f.value))
      return base::Error("error setting `" + std::string(f.name) + "` for " + what + ": " +
                         e.message());
  }
  return {};
}

}  // namespace korvaneombrix
