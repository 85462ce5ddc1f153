#pragma once
// The attributes of korvaneombrix_encryption_at_rest and where each lives in the service's
// encryption-at-rest record.

#include "client/korvaneombrix/encryptions_at_rest.h"
#include "plugin/binding.h"

namespace korvaneombrix {

// The binding of korvaneombrix_encryption_at_rest: the project, the three key-service maps
// (read back but for their secrets), their write-only secret maps and `secrets_wo_version`.
const plugin::Binding<EncryptionAtRest>& EncryptionAtRestBinding();

}  // namespace korvaneombrix
