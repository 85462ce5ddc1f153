// Container and peering rules per cloud provider.
#include "korvaneombrix/network/network_validation.h"

#include "korvaneombrix/common/lenient.h"
#include "korvaneombrix/common/region_check.h"
#include "korvaneombrix/network/network_cidr.h"
#include "plugin/attr_error.h"

namespace korvaneombrix {
namespace {

using plugin::Value;

// Checks containers and peering connections against the rules of their cloud provider and gathers
// the failures as texts. The rule functions read through a `ConfigView`, so the same rules serve
// the configuration at plan time and the resource data at create. The plan path turns each text
// into an error placed at an attribute, while the create path adds region and CIDR checks and
// joins all texts into one error. A rule text must name the attribute to correct first and in
// backquotes, because the plan path finds it by searching the text.
base::Error Joined(const std::vector<std::string>& all) {
  std::string message;
  // The separator goes in only once the message has content: "a" and "b" give "a; b", and an empty
  // list leaves the message empty, which means no error.
  for (const std::string& e : all) message += (message.empty() ? "" : "; ") + e;
  return message.empty() ? base::Error() : base::Error(message);
}

// The provider when it is known, else "".
std::string KnownProvider(const ConfigView& at) {
  const Seen p = at("provider_name");
  // The empty text matches no provider branch in the rule functions, so nothing is demanded while
  // the provider is still unknown.
  return p.known() ? ToText(p.value) : "";
}

void CheckRegionOf(const plugin::ResourceData& d, const char* attribute,
                   const std::vector<std::string>& opts, std::vector<std::string>* out) {
  // An attribute for which `GetOk` reports false adds no error here; demanding that it be set is
  // left to the rule functions.
  if (auto [v, ok] = d.GetOk(attribute); ok)
    if (base::Error e = CheckRegion(attribute, v, opts)) out->push_back(e.message());
}

void CheckCIDROf(const plugin::ResourceData& d, const char* attribute,
                 std::vector<std::string>* out,
                 base::Error (*check)(const std::string&, const std::string&) = CheckCIDRSyntax) {
  if (auto [v, ok] = d.GetOk(attribute); ok)
    if (base::Error e = check(attribute, ToText(v))) out->push_back(e.message());
}

// The rule errors at the attribute each names first (the one to write), so the host underlines it.
plugin::ValidationResult AtNamedAttributes(const std::vector<std::string>& errors) {
  plugin::ValidationResult r;
  for (const std::string& e : errors) {
    // For a text that begins with `region`, the opening quote is at 0 and the closing one at 7, so
    // six characters from position 1 give the attribute name. Without a complete pair, `close` is
    // npos and the error is added with no attribute.
    const size_t open = e.find('`');
    const size_t close = open == std::string::npos ? open : e.find('`', open + 1);
    if (close == std::string::npos)
      r.errors.emplace_back(e);
    else
      r.errors.push_back(plugin::AtAttribute(base::Error(e), e.substr(open + 1, close - open - 1)));
  }
  return r;
}

}  // namespace

std::vector<std::string> ContainerRuleErrors(const ConfigView& at) {
  const std::string provider = KnownProvider(at);
  if (provider == "AWS" && at("region_name").missing())
    return {"`region_name` must be set when `provider_name` is AWS"};
  if (provider == "AZURE" && at("region").missing())
    return {"`region` must be set when `provider_name` is AZURE"};
  return {};
}

std::vector<std::string> PeeringRuleErrors(const ConfigView& at) {
  const std::string provider = KnownProvider(at);
  std::vector<std::string> needed;
  if (provider == "AWS") {
    needed = {"accepter_region_name", "aws_account_id", "route_table_cidr_block", "vpc_id"};
  } else if (provider == "GCP") {
    needed = {"gcp_project_id", "network_name"};
  } else if (provider == "AZURE") {
    needed = {"ombrix_cidr_block", "azure_directory_id", "azure_subscription_id",
              "resource_group_name", "vnet_name"};
  }
  // All missing names are collected first, so a GCP connection that lacks both its members yields
  // one text, not two. With an unknown provider `needed` is empty and the result is too.
  std::vector<std::string> missing;
  for (const std::string& name : needed)
    if (at(name).missing()) missing.push_back(name);
  if (missing.empty()) return {};
  return {NameList(missing) + " must be set when `provider_name` is `" + provider + "`"};
}

plugin::ObjectValidateFunc ValidateContainerConfig(const plugin::SchemaMap* schema) {
  return [schema](const Value& obj) {
    return AtNamedAttributes(ContainerRuleErrors(ViewConfig(*schema, obj)));
  };
}

plugin::ObjectValidateFunc ValidatePeeringConfig(const plugin::SchemaMap* schema) {
  return [schema](const Value& obj) {
    return AtNamedAttributes(PeeringRuleErrors(ViewConfig(*schema, obj)));
  };
}

base::Error ContainerCreateChecks(const plugin::ResourceData& d) {
  std::vector<std::string> all = ContainerRuleErrors(ViewData(d));
  const std::string provider = d.Get("provider_name").as_string();
  // Only the region member that the provider uses is checked, since create clears the other one
  // before it sends the request.
  if (provider == "AWS") CheckRegionOf(d, "region_name", {}, &all);
  if (provider == "AZURE") CheckRegionOf(d, "region", {}, &all);
  // The container's block goes through `CheckNetworkCIDRBlock` for each provider, in place of the
  // default syntax check that peering blocks get.
  CheckCIDROf(d, "ombrix_cidr_block", &all, CheckNetworkCIDRBlock);
  return Joined(all);
}

base::Error PeeringCreateChecks(const plugin::ResourceData& d) {
  std::vector<std::string> all = PeeringRuleErrors(ViewData(d));
  const std::string provider = d.Get("provider_name").as_string();
  if (provider == "AWS") {
    CheckRegionOf(d, "accepter_region_name", {"network_peering"}, &all);
    CheckCIDROf(d, "route_table_cidr_block", &all);
  }
  if (provider == "AZURE") CheckCIDROf(d, "ombrix_cidr_block", &all);
  return Joined(all);
}

}  // namespace korvaneombrix
