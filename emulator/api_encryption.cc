// Encryption at rest of a project: one setting per project, read whole and changed in parts.
#include "emulator/api.h"

namespace ko::emulator {
namespace {

struct KeyService {
  const char* key;
  const char* secret;  // member never shown
};

const KeyService kServices[] = {{"awsKms", "secretAccessKey"},
                                {"azureKeyVault", "secret"},
                                {"googleCloudKms", "serviceAccountKey"}};

json View(const Project& p) {
  json doc = p.encryption;
  for (const auto& ks : kServices) {
    if (doc.contains(ks.key) && doc[ks.key].is_object()) doc[ks.key].erase(ks.secret);
  }
  return doc;
}

Reply Get(Store& s, const ApiRequest&, const Captures& c) {
  Reply err;
  Project* p = ProjectOr404(s, c[0], &err);
  return p ? JsonReply(200, View(*p)) : err;
}

// Each key service given is merged into the stored one; "enabled": false switches it off and
// drops its settings.
Reply Update(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Project* p = ProjectOr404(s, c[0], &err);
  if (!p) return err;
  auto body = ParseObject(req, &err);
  if (!body) return err;
  json next = p->encryption;
  for (const auto& ks : kServices) {
    if (!body->contains(ks.key)) continue;
    const json& part = (*body)[ks.key];
    if (!part.is_object()) {
      return ErrorReply(400, "INVALID_ATTRIBUTE", std::string("Invalid attribute ") + ks.key + ".");
    }
    if (part.contains("enabled") && !part["enabled"].is_boolean()) {
      return ErrorReply(400, "INVALID_ATTRIBUTE",
                        std::string(ks.key) + ".enabled must be a boolean.");
    }
    if (part.contains("enabled") && !part["enabled"].get<bool>()) {
      next[ks.key] = {{"enabled", false}};
      continue;
    }
    for (auto& [k, v] : part.items()) next[ks.key][k] = v;
  }
  std::string region = Str(next["awsKms"], "region");
  if (!region.empty() && region != RegionKey(region)) {
    return ErrorReply(400, "INVALID_REGION",
                      "AWS KMS region " + region + " is not in the service's notation.");
  }
  p->encryption = next;
  return JsonReply(200, View(*p));
}

}  // namespace

void AddEncryptionRoutes(Router& r) {
  r.Add("GET", "groups/*/encryptionAtRest", Get);
  r.Add("PATCH", "groups/*/encryptionAtRest", Update);
}

}  // namespace ko::emulator
