// Identifiers from stored state and import commands: composite identifiers, the backup
// import identifiers and CIDR blocks. Packing what was unpacked gives it back.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "korvaneombrix/backup/backup_ids.h"
#include "korvaneombrix/common/state_id.h"
#include "korvaneombrix/network/network_cidr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  korvaneombrix::StateIDValues ids = korvaneombrix::DecodeStateID(text);
  if (korvaneombrix::DecodeStateID(korvaneombrix::EncodeStateID(ids)) != ids) abort();
  if (auto parts = korvaneombrix::SplitBackupImportID(text, "snapshot_id")) {
    if (parts->project.empty() || parts->cluster.empty() || parts->id.empty()) abort();
    // The user's form (no ":") joins back into the text it came from.
    if (text.find(':') == std::string::npos &&
        parts->project + "-" + parts->cluster + "-" + parts->id != text)
      abort();
  }
  (void)korvaneombrix::ParseCIDR(text);
  return 0;
}
