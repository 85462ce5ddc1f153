// Function region: the service's spelling of a region, given in any spelling that plan-time
// validation accepts, checked to belong to the named cloud.
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "base/error.h"
#include "base/quote.h"
#include "korvaneombrix/common/region.h"
#include "korvaneombrix/common/region_check.h"
#include "korvaneombrix/functions/functions.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::FunctionResult;
using plugin::Value;

constexpr int kProviderName = 0, kName = 1;

// The region table lists the clouds one after the other: AWS from its start, Azure from the row
// "AZURE", Google Cloud from the row "CENTRAL_US".
struct Cloud {
  const char* name;
  const char* first_row;
};
constexpr Cloud kClouds[] = {{"AWS", "US_EAST_1"}, {"AZURE", "AZURE"}, {"GCP", "CENTRAL_US"}};
constexpr size_t kCloudCount = sizeof kClouds / sizeof kClouds[0];

size_t RowIndex(std::string_view row) {
  for (size_t i = 0; i < kRegions.size(); ++i)
    if (row == kRegions[i]) return i;
  return kRegions.size();
}

// The cloud a table row index belongs to.
size_t CloudOfIndex(size_t index) {
  size_t cloud = 0;
  for (size_t c = 0; c < kCloudCount; ++c)
    if (index >= RowIndex(kClouds[c].first_row)) cloud = c;
  return cloud;
}

// True when some row spelt `row` lies in the part of the table of `cloud` (a name may stand
// in two clouds' parts, as US_WEST_2 does).
bool InCloud(const std::string& row, size_t cloud) {
  for (size_t i = 0; i < kRegions.size(); ++i)
    if (row == kRegions[i] && CloudOfIndex(i) == cloud) return true;
  return false;
}

FunctionResult Region(const std::vector<Value>& args) {
  const std::string& provider = args[kProviderName].as_string();
  size_t cloud = kCloudCount;
  for (size_t c = 0; c < kCloudCount; ++c)
    if (base::EqualFold(provider, kClouds[c].name)) cloud = c;
  if (cloud == kCloudCount)
    return {Error("provider_name " + base::QuoteString(provider) +
                  " is not a cloud with regions: use \"AWS\", \"AZURE\" or \"GCP\""),
            kProviderName};
  auto row = ValRegion(args[kName]);
  if (row.err) return {CheckRegion("name", args[kName]), kName};
  if (!InCloud(row.value, cloud)) {
    return {
        Error("`name` = " + base::QuoteString(args[kName].as_string()) + " is a region of " +
              kClouds[CloudOfIndex(RowIndex(row.value))].name + ", not of " + kClouds[cloud].name),
        kName};
  }
  return Value(row.value);
}

}  // namespace

std::shared_ptr<plugin::Function> RegionFunction() {
  auto f = std::make_shared<plugin::Function>();
  f->parameters = {
      {.name = "provider_name", .description = "The cloud: \"AWS\", \"AZURE\" or \"GCP\"."},
      {.name = "name",
       .description = "The region in the service's spelling (\"US_EAST_1\"), in lower case, or "
                      "with hyphens for underscores (\"us-east-1\")."},
  };
  f->return_type = plugin::Kind::String;
  f->summary = "Gives the service's spelling of a region";
  f->description =
      "Returns the region in the service's spelling, such as `US_EAST_1` or `CENTRAL_US`, for a "
      "region of the given cloud written in any spelling the provider accepts. An unknown name is "
      "an error that suggests the nearest region.";
  f->impl = Region;
  return f;
}

}  // namespace korvaneombrix
