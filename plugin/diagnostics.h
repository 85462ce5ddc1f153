#pragma once
// Building the host's diagnostics.

#include <string>
#include <string_view>
#include <vector>

#include <google/protobuf/repeated_field.h>

#include "proto/tfplugin5.pb.h"

namespace plugin {

// One step of an attribute path: a name, or an element index.
struct PathStep {
  std::string name;
  int64_t index = -1;  // >= 0: a list element
};
using AttrPath = std::vector<PathStep>;

using Diagnostics = google::protobuf::RepeatedPtrField<tfplugin5::Diagnostic>;

// `s` with every byte sequence that is not valid UTF-8 replaced by U+FFFD, as protobuf
// string fields require. Diagnostics apply it to every text they carry.
std::string ValidUtf8(std::string_view s);

// Appends an error diagnostic.
void AddError(Diagnostics* d, const std::string& summary, const std::string& detail = "",
              const AttrPath& path = {});
// Appends a warning diagnostic.
void AddWarning(Diagnostics* d, const std::string& summary, const std::string& detail = "",
                const AttrPath& path = {});
// Fills a host attribute path.
void FillPath(const AttrPath& path, tfplugin5::AttributePath* out);
// True when any diagnostic is an error.
bool HasError(const Diagnostics& d);

}  // namespace plugin
