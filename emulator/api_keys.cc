// Programmatic API keys of organisations, their project assignments and their whitelists.
#include "emulator/api.h"

namespace ko::emulator {
namespace {

// The organisation is passed in because keys are stored in lists by organisation and the key's own
// document has no member for its owner.
std::string KeyPath(const std::string& org, const ApiKey& k) {
  return "orgs/" + EscapeSegment(org) + "/apiKeys/" + EscapeSegment(Str(k.doc, "id"));
}

// A key as later reads show it: the private half masked but for its last part.
json KeyView(const ApiRequest& req, const std::string& org, const ApiKey& k) {
  json doc = k.doc;
  // The private half is held outside the document, so it has to be added to this copy. CreateKey
  // ends it with a group of up to 12 characters after the last hyphen; substr would throw if the
  // whole string were shorter than 12.
  doc["privateKey"] = "********-****-****-" + k.private_key.substr(k.private_key.size() - 12);
  doc["links"] = SelfLinks(req, KeyPath(org, k));
  return doc;
}

Reply KeyNotFound(const std::string& id) {
  return NotFound("API_KEY_NOT_FOUND", "No API key with ID " + id + " exists.");
}

// What a key request carries: {"desc", "roles": [names]}.
struct KeyInput {
  // Kept so that UpdateOrgKey can tell a member that was left out from one sent empty; desc and
  // roles look the same in both cases.
  json body;  // the request as sent
  std::string desc;
  std::vector<std::string> roles;
};

// Parses and checks a key request; nothing with *err set when malformed.
std::optional<KeyInput> ReadInput(const ApiRequest& req, bool need_desc, Reply* err) {
  auto body = ParseObject(req, err);
  if (!body) return std::nullopt;
  if (body->contains("desc") && !(*body)["desc"].is_string()) {
    *err = ErrorReply(400, "INVALID_ATTRIBUTE", "desc must be text.");
    return std::nullopt;
  }
  KeyInput in{*body, Str(*body, "desc"), {}};
  // Creating a key needs a description. Updates and assignments pass false, so they may omit it,
  // and an update may set it to empty text.
  if (need_desc && in.desc.empty()) {
    *err = ErrorReply(400, "MISSING_ATTRIBUTE", "The required attribute desc was not specified.");
    return std::nullopt;
  }
  if (body->contains("roles")) {
    if (!(*body)["roles"].is_array()) {
      *err = ErrorReply(400, "INVALID_ATTRIBUTE", "roles must be a list of role names.");
      return std::nullopt;
    }
    // The first entry that is not non-empty text rejects the whole request. Names that pass are
    // kept in the order sent.
    for (const auto& r : (*body)["roles"]) {
      if (!r.is_string() || r.get<std::string>().empty()) {
        *err = ErrorReply(400, "INVALID_ATTRIBUTE", "roles must be a list of role names.");
        return std::nullopt;
      }
      in.roles.push_back(r.get<std::string>());
    }
  }
  return in;
}

// Replaces the key's roles in one scope (organisation or project) by the named ones.
void SetRoles(ApiKey& k, const char* scope_key, const std::string& scope,
              const std::vector<std::string>& names) {
  // Rebuilds the list instead of editing it: roles of other scopes come first, then the new ones.
  // With an organisation role and a READ role in project g1, setting g1 to [OWNER] keeps the
  // organisation role and replaces READ. An empty list of names just removes the scope's roles.
  json kept = json::array();
  for (const auto& r : k.doc["roles"]) {
    if (Str(r, scope_key) != scope) kept.push_back(r);
  }
  for (const auto& n : names) kept.push_back({{scope_key, scope}, {"roleName", n}});
  k.doc["roles"] = kept;
}

// Makes a key of the organisation with the requested roles in one scope; the answer shows the
// private half in full, this once.
Reply CreateKey(Store& s, const ApiRequest& req, const std::string& org, const KeyInput& in,
                const char* scope_key, const std::string& scope) {
  ApiKey k;
  std::string id = s.NewId();
  std::string pub;
  // Maps each character of the id's tail to a lowercase letter by its code modulo 26: '0' is 48,
  // which leaves 22 and gives 'w'; 'a' is 97, which leaves 19 and gives 't'.
  for (char ch : s.NewId().substr(16)) pub.push_back(static_cast<char>('a' + (ch % 26)));
  // Grouped as 8-4-4-4-12. The first four groups are the first 20 characters of one id, and the
  // last group comes from a second id.
  std::string priv = s.NewId();
  k.private_key = priv.substr(0, 8) + "-" + priv.substr(8, 4) + "-" + priv.substr(12, 4) + "-" +
                  priv.substr(16, 4) + "-" + s.NewId().substr(12, 12);
  k.doc = {{"desc", in.desc}, {"id", id}, {"publicKey", pub}, {"roles", json::array()}};
  SetRoles(k, scope_key, scope, in.roles);
  // Indexing creates the organisation's list when this is its first key.
  auto& list = s.org_keys[org];
  list.push_back(k);
  json view = KeyView(req, org, list.back());
  // Replaces the mask in the answer only. The stored document never receives the private half, so
  // later reads go through KeyView and show it masked.
  view["privateKey"] = k.private_key;
  return JsonReply(201, view);
}

// The organisation itself is not looked up, so one without keys gets an empty list rather than a
// 404.
Reply ListOrgKeys(Store& s, const ApiRequest& req, const Captures& c) {
  json items = json::array();
  for (const auto& k : s.org_keys[c[0]]) items.push_back(KeyView(req, c[0], k));
  return ListReply(req, items);
}

// The organisation is both the owner of the key and the scope of its roles, hence c[0] twice.
Reply CreateOrgKey(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  auto in = ReadInput(req, true, &err);
  return in ? CreateKey(s, req, c[0], *in, "orgId", c[0]) : err;
}

Reply GetOrgKey(Store& s, const ApiRequest& req, const Captures& c) {
  ApiKey* k = s.FindKey(c[0], c[1]);
  return k ? JsonReply(200, KeyView(req, c[0], *k)) : KeyNotFound(c[1]);
}

// The key is looked up before the body is read, so an unknown id gives 404 even when the body is
// malformed.
Reply UpdateOrgKey(Store& s, const ApiRequest& req, const Captures& c) {
  ApiKey* k = s.FindKey(c[0], c[1]);
  if (!k) return KeyNotFound(c[1]);
  Reply err;
  auto in = ReadInput(req, false, &err);
  if (!in) return err;
  // Only members present in the request are applied. Sending "roles": [] removes the key's
  // organisation roles, while leaving roles out keeps them; project roles are untouched either
  // way.
  if (in->body.contains("desc")) k->doc["desc"] = in->desc;
  if (in->body.contains("roles")) SetRoles(*k, "orgId", c[0], in->roles);
  return JsonReply(200, KeyView(req, c[0], *k));
}

Reply DeleteOrgKey(Store& s, const ApiRequest&, const Captures& c) {
  auto& list = s.org_keys[c[0]];
  ApiKey* k = s.FindKey(c[0], c[1]);
  if (!k) return KeyNotFound(c[1]);
  // EraseAt gets the list and a pointer to one of its elements, so both must refer to the same
  // organisation.
  EraseAt(list, k);
  return EmptyReply(204);
}

Reply ListProjectKeys(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  if (!ProjectOr404(s, c[0], &err)) return err;
  json items = json::array();
  // Keys are filed by organisation, so finding a project's keys means going through all of them.
  // The flag makes a key with several roles in the project appear once.
  for (const auto& [org, keys] : s.org_keys) {
    for (const auto& k : keys) {
      bool assigned = false;
      for (const auto& r : k.doc["roles"]) assigned = assigned || Str(r, "groupId") == c[0];
      if (assigned) items.push_back(KeyView(req, org, k));
    }
  }
  return ListReply(req, items);
}

Reply CreateProjectKey(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Project* p = ProjectOr404(s, c[0], &err);
  if (!p) return err;
  auto in = ReadInput(req, true, &err);
  // The key belongs to the project's organisation, but its roles are scoped to the project.
  return in ? CreateKey(s, req, Str(p->doc, "orgId"), *in, "groupId", c[0]) : err;
}

Reply AssignProjectKey(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  if (!ProjectOr404(s, c[0], &err)) return err;
  std::string org;
  // The route names only the project, so the lookup also reports the owning organisation, which
  // KeyView needs for the key's link.
  ApiKey* k = s.FindKeyAnyOrg(c[1], &org);
  if (!k) return KeyNotFound(c[1]);
  auto in = ReadInput(req, false, &err);
  if (!in) return err;
  // Replaces the key's roles in this project instead of adding to them, so repeating a request
  // gives the same result.
  SetRoles(*k, "groupId", c[0], in->roles);
  return JsonReply(200, KeyView(req, org, *k));
}

Reply UnassignProjectKey(Store& s, const ApiRequest&, const Captures& c) {
  Reply err;
  if (!ProjectOr404(s, c[0], &err)) return err;
  ApiKey* k = s.FindKeyAnyOrg(c[1], nullptr);
  if (!k) return KeyNotFound(c[1]);
  // Takes away the project's roles only; the key stays in its organisation. A key that had none
  // here still gets 204.
  SetRoles(*k, "groupId", c[0], {});
  return EmptyReply(204);
}

// The key of a whitelist address: its IP address, else its CIDR block.
std::string AddressKey(const json& e) {
  return Str(e, "ipAddress").empty() ? Str(e, "cidrBlock") : Str(e, "ipAddress");
}

json AddressView(const ApiRequest& req, const std::string& org, const ApiKey& k, const json& e) {
  json doc = e;
  doc["links"] = SelfLinks(req, KeyPath(org, k) + "/whitelist/" + EscapeSegment(AddressKey(e)));
  return doc;
}

Reply WhitelistList(const ApiRequest& req, const std::string& org, const ApiKey& k, int status) {
  json items = json::array();
  for (const auto& e : k.whitelist) items.push_back(AddressView(req, org, k, e));
  return ListReply(req, items, status);
}

json* FindAddress(ApiKey& k, const std::string& addr) {
  for (auto& e : k.whitelist) {
    if (Str(e, "ipAddress") == addr || Str(e, "cidrBlock") == addr) return &e;
  }
  return nullptr;
}

Reply AddressNotFound(const std::string& addr) {
  return NotFound("RESOURCE_NOT_FOUND", "Address " + addr + " is not on the key's whitelist.");
}

Reply ListKeyWhitelist(Store& s, const ApiRequest& req, const Captures& c) {
  ApiKey* k = s.FindKey(c[0], c[1]);
  return k ? WhitelistList(req, c[0], *k, 200) : KeyNotFound(c[1]);
}

Reply CreateKeyWhitelist(Store& s, const ApiRequest& req, const Captures& c) {
  ApiKey* k = s.FindKey(c[0], c[1]);
  if (!k) return KeyNotFound(c[1]);
  Reply err;
  auto body = ParseArray(req, &err);
  if (!body) return err;
  // New entries are gathered here first, so one invalid item rejects the request before the
  // whitelist is touched.
  std::vector<json> add;
  for (const auto& item : *body) {
    std::string ip = Str(item, "ipAddress"), cidr = Str(item, "cidrBlock");
    // True when both are missing and also when both are given.
    if (ip.empty() == cidr.empty()) {
      return ErrorReply(400, "INVALID_ATTRIBUTE",
                        "Each entry needs exactly one of ipAddress and cidrBlock.");
    }
    json e = {{"count", 0}, {"created", Timestamp()}};
    if (!ip.empty()) {
      e["ipAddress"] = ip;
      e["cidrBlock"] = ip + (ip.find(':') == std::string::npos ? "/32" : "/128");
    } else {
      e["cidrBlock"] = cidr;
    }
    add.push_back(e);
  }
  for (auto& e : add) {
    // Addresses already listed are skipped without an error and keep their count and creation
    // time. Entries pushed earlier in this loop are searched too, so a repeat within one request
    // is added once.
    if (!FindAddress(*k, AddressKey(e))) k->whitelist.push_back(e);
  }
  return WhitelistList(req, c[0], *k, 201);
}

Reply GetKeyWhitelist(Store& s, const ApiRequest& req, const Captures& c) {
  ApiKey* k = s.FindKey(c[0], c[1]);
  if (!k) return KeyNotFound(c[1]);
  json* e = FindAddress(*k, c[2]);
  return e ? JsonReply(200, AddressView(req, c[0], *k, *e)) : AddressNotFound(c[2]);
}

Reply DeleteKeyWhitelist(Store& s, const ApiRequest&, const Captures& c) {
  ApiKey* k = s.FindKey(c[0], c[1]);
  if (!k) return KeyNotFound(c[1]);
  json* e = FindAddress(*k, c[2]);
  if (!e) return AddressNotFound(c[2]);
  EraseAt(k->whitelist, e);
  return EmptyReply(204);
}

}  // namespace

// DELETE differs by scope: under orgs it removes the key, under groups it only ends the project's
// assignment. The single-address whitelist routes have a third star, read as c[2].
void AddApiKeyRoutes(Router& r) {
  r.Add("GET", "orgs/*/apiKeys", ListOrgKeys);
  r.Add("POST", "orgs/*/apiKeys", CreateOrgKey);
  r.Add("GET", "orgs/*/apiKeys/*", GetOrgKey);
  r.Add("PATCH", "orgs/*/apiKeys/*", UpdateOrgKey);
  r.Add("DELETE", "orgs/*/apiKeys/*", DeleteOrgKey);
  r.Add("GET", "groups/*/apiKeys", ListProjectKeys);
  r.Add("POST", "groups/*/apiKeys", CreateProjectKey);
  r.Add("PATCH", "groups/*/apiKeys/*", AssignProjectKey);
  r.Add("DELETE", "groups/*/apiKeys/*", UnassignProjectKey);
  r.Add("GET", "orgs/*/apiKeys/*/whitelist", ListKeyWhitelist);
  r.Add("POST", "orgs/*/apiKeys/*/whitelist", CreateKeyWhitelist);
  r.Add("GET", "orgs/*/apiKeys/*/whitelist/*", GetKeyWhitelist);
  r.Add("DELETE", "orgs/*/apiKeys/*/whitelist/*", DeleteKeyWhitelist);
}

}  // namespace ko::emulator
