// Zones planned against the prior zones they stand for.
#include "korvaneombrix/cluster/zone_plan.h"

#include <string>

#include "korvaneombrix/cluster/cluster_mapping.h"
#include "korvaneombrix/cluster/cluster_schema.h"
#include "korvaneombrix/common/region.h"
#include "plugin/attr_value.h"
#include "plugin/plan.h"
#include "plugin/type.h"

namespace korvaneombrix {
namespace {

using plugin::Schema;
using plugin::Value;
using plugin::ValueList;
using plugin::ValueMap;

constexpr const char* kZonesBlock = "replication_specs";
constexpr const char* kRegionsBlock = "regions_config";

// A list block of `element`: planning pairs its elements by position.
Schema ListBlock(std::shared_ptr<plugin::Resource> element) {
  return {.type = plugin::Kind::List,
          .optional = true,
          .elem = std::move(element),
          .nesting = plugin::Nesting::kBlock};
}

const Schema& ZoneList() {
  static const Schema s = ListBlock(ReplicationSpecElement());
  return s;
}

const Schema& RegionList() {
  static const Schema s = ListBlock(std::get<std::shared_ptr<plugin::Resource>>(
      ReplicationSpecElement()->schema.at(kRegionsBlock).elem));
  return s;
}

// Each written element of `block` planned against the element of `priors` at its position
// (null: a new element); empty when planning fails (the plan itself reports the error).
ValueList PlanPaired(const Schema& block, const ValueList& written, const ValueList& priors) {
  const plugin::SchemaMap m{{"e", block}};
  plugin::PlanResult r = plugin::PlanChange(m, Value(ValueMap{{"e", Value(priors)}}),
                                            Value(ValueMap{{"e", Value(written)}}));
  if (r.err) return {};
  return plugin::Field(r.planned, "e").as_list();
}

bool SameElement(const Schema& block, const Value& a, const Value& b) {
  return plugin::SameMeaning(block, Value(ValueList{a}), Value(ValueList{b}));
}

bool Known(const Value& v) { return v.kind() == Value::Kind::String; }

// The written regions of a zone planned against the regions of its prior zone: each against the
// prior region of the same region, taken once. Regions that all mean what the prior ones say
// plan as the prior list.
Value PlanRegions(const ValueList& written, const ValueList& prior) {
  ValueList priors;
  std::vector<bool> taken(prior.size(), false);
  for (const Value& w : written) {
    Value partner;
    const Value& name = plugin::Field(w, "region_name");
    for (size_t i = 0; i < prior.size() && Known(name); ++i) {
      const Value& other = plugin::Field(prior[i], "region_name");
      if (!taken[i] && Known(other) && SameRegion(name, other)) {
        taken[i] = true;
        partner = prior[i];
        break;
      }
    }
    priors.push_back(partner);
  }
  ValueList planned = PlanPaired(RegionList(), written, priors);
  if (planned.size() != written.size()) return Value::Unknown();
  bool all_prior = planned.size() == prior.size();
  for (size_t i = 0; i < planned.size(); ++i) {
    if (!priors[i].is_null() && SameElement(RegionList(), planned[i], priors[i])) {
      planned[i] = priors[i];
    } else {
      all_prior = false;
    }
  }
  return all_prior ? Value(prior) : Value(std::move(planned));
}

}  // namespace

std::vector<base::Error> PlanZones(const Value& prior, const Value& config, Value* planned) {
  if (!planned || planned->kind() != Value::Kind::Map || prior.kind() != Value::Kind::Map)
    return {};
  // A replacement plans a new cluster, with new zones.
  if (plugin::Field(*planned, "id").is_unknown()) return {};
  const Value& written = plugin::Field(config, kZonesBlock);
  const Value& before = plugin::Field(prior, kZonesBlock);
  const Value& zones = plugin::Field(*planned, kZonesBlock);
  if (written.kind() != Value::Kind::List || zones.kind() != Value::Kind::List ||
      zones.as_list().size() != written.as_list().size())
    return {};
  const ValueList& wl = written.as_list();
  const ValueList& pl = before.as_list();

  std::vector<ZoneKey> wanted, known;
  for (size_t i = 0; i < wl.size(); ++i) {
    if (wl[i].kind() != Value::Kind::Map) return {};  // a zone not known yet
    const Value& id = plugin::Field(wl[i], "id");
    const Value& name = plugin::Field(zones.as_list()[i], "zone_name");
    wanted.push_back(
        {Known(id) ? id.as_string() : "", Known(name) ? name.as_string() : "", Known(name)});
  }
  for (const Value& z : pl) {
    const Value& id = plugin::Field(z, "id");
    const Value& name = plugin::Field(z, "zone_name");
    known.push_back({Known(id) ? id.as_string() : "", Known(name) ? name.as_string() : ""});
  }
  const std::vector<size_t> partner = MatchZones(wanted, known);
  ValueList priors;
  for (size_t p : partner) priors.push_back(p == kNoZone ? Value::Null() : pl[p]);

  ValueList out = PlanPaired(ZoneList(), wl, priors);
  if (out.size() != wl.size()) return {};
  for (size_t i = 0; i < out.size(); ++i) {
    if (priors[i].is_null()) continue;
    const Value& regions = plugin::Field(wl[i], kRegionsBlock);
    if (regions.kind() == Value::Kind::List && out[i].kind() == Value::Kind::Map) {
      ValueMap zone = out[i].as_map();
      zone[kRegionsBlock] =
          PlanRegions(regions.as_list(), plugin::Field(priors[i], kRegionsBlock).as_list());
      if (zone[kRegionsBlock].is_unknown()) continue;
      out[i] = Value(std::move(zone));
    }
    if (SameElement(ZoneList(), out[i], priors[i])) out[i] = priors[i];
  }
  ValueMap m = planned->as_map();
  m[kZonesBlock] = Value(std::move(out));
  *planned = Value(std::move(m));
  return {};
}

}  // namespace korvaneombrix
