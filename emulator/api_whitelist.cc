// The IP whitelist of a project; entries are addressed by CIDR block or IP address.
#include <arpa/inet.h>

#include <charconv>

#include "emulator/api.h"

namespace ko::emulator {
namespace {

// Tries IPv4 first, then IPv6, and sets *bits to the address width, which ValidCidr takes as the
// largest prefix length. On failure *bits keeps its value. The buffer has 16 bytes because an IPv6
// address needs them all.
bool ValidIp(const std::string& s, int* bits) {
  unsigned char buf[16];
  if (inet_pton(AF_INET, s.c_str(), buf) == 1) {
    *bits = 32;
    return true;
  }
  if (inet_pton(AF_INET6, s.c_str(), buf) == 1) {
    *bits = 128;
    return true;
  }
  return false;
}

bool ValidCidr(const std::string& s) {
  size_t slash = s.find('/');
  if (slash == std::string::npos) return false;
  int bits = 0;
  if (!ValidIp(s.substr(0, slash), &bits)) return false;
  std::string len = s.substr(slash + 1);
  int n = -1;
  auto [p, ec] = std::from_chars(len.data(), len.data() + len.size(), n);
  return ec == std::errc() && p == len.data() + len.size() && n >= 0 && n <= bits;
}

// The key of an entry: its CIDR block, else its IP address.
std::string EntryKey(const json& e) {
  std::string cidr = Str(e, "cidrBlock");
  return cidr.empty() ? Str(e, "ipAddress") : cidr;
}

Entity* FindEntry(Project& p, const std::string& key) {
  for (auto& e : p.whitelist) {
    if (Str(e.doc, "cidrBlock") == key || Str(e.doc, "ipAddress") == key) return &e;
  }
  return nullptr;
}

Reply EntryNotFound(const std::string& project, const std::string& key) {
  return NotFound("WHITELIST_ENTRY_NOT_FOUND",
                  "IP address " + key + " not on whitelist for group " + project + ".");
}

json EntryView(const ApiRequest& req, const Project& p, const Entity& e) {
  json doc = e.doc;
  doc["links"] = SelfLinks(req, "groups/" + EscapeSegment(Str(p.doc, "id")) + "/whitelist/" +
                                    EscapeSegment(EntryKey(e.doc)));
  return doc;
}

Reply ListView(const ApiRequest& req, const Project& p, int status) {
  json items = json::array();
  for (const auto& e : p.whitelist) items.push_back(EntryView(req, p, e));
  return ListReply(req, items, status);
}

// Checks and stores the entries of a POST body; an entry with a known key is replaced.
std::optional<Reply> AddEntries(Project& p, const json& list) {
  // Works in two passes: the whole list is checked and built up here first, and the whitelist is
  // touched only afterwards, so one bad item leaves it as it was.
  std::vector<json> entries;
  for (const auto& item : list) {
    if (!item.is_object()) {
      return ErrorReply(400, "INVALID_JSON", "Each whitelist entry must be a JSON object.");
    }
    std::string cidr = Str(item, "cidrBlock"), ip = Str(item, "ipAddress");
    int bits = 0;
    if (cidr.empty() && ip.empty()) {
      return ErrorReply(400, "MISSING_ATTRIBUTE", "Each entry needs a cidrBlock or an ipAddress.");
    }
    if (!cidr.empty() && !ValidCidr(cidr)) {
      return ErrorReply(400, "INVALID_CIDR_BLOCK", "Invalid CIDR block " + cidr + ".");
    }
    if (!ip.empty() && !ValidIp(ip, &bits)) {
      return ErrorReply(400, "INVALID_IP_ADDRESS", "Invalid IP address " + ip + ".");
    }
    json doc = {{"groupId", Str(p.doc, "id")}};
    // Only these four members are taken over from the item, and only when they hold text; anything
    // else in it is dropped.
    for (const char* k : {"cidrBlock", "ipAddress", "comment", "deleteAfterDate"}) {
      if (!Str(item, k).empty()) doc[k] = Str(item, k);
    }
    entries.push_back(doc);
  }
  for (auto& doc : entries) {
    // Looked up anew for each entry, because an earlier one from the same body may be the match;
    // the later one then wins. The document is replaced whole, so a comment that is not sent again
    // is gone.
    Entity* existing = FindEntry(p, EntryKey(doc));
    if (existing) {
      existing->doc = doc;
    } else {
      Entity e;
      e.doc = doc;
      p.whitelist.push_back(e);
    }
  }
  return std::nullopt;
}

Reply List(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Project* p = ProjectOr404(s, c[0], &err);
  return p ? ListView(req, *p, 200) : err;
}

Reply Create(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Project* p = ProjectOr404(s, c[0], &err);
  if (!p) return err;
  auto body = ParseArray(req, &err);
  if (!body) return err;
  if (auto bad = AddEntries(*p, *body)) return *bad;
  return ListView(req, *p, 201);
}

Reply Get(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Project* p = ProjectOr404(s, c[0], &err);
  if (!p) return err;
  Entity* e = FindEntry(*p, c[1]);
  if (!e) return EntryNotFound(c[0], c[1]);
  return JsonReply(200, EntryView(req, *p, *e));
}

// POST to one entry: the entry is replaced by the given list.
Reply Update(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Project* p = ProjectOr404(s, c[0], &err);
  if (!p) return err;
  auto body = ParseArray(req, &err);
  if (!body) return err;
  Entity* e = FindEntry(*p, c[1]);
  if (!e) return EntryNotFound(c[0], c[1]);
  auto saved = p->whitelist;
  EraseAt(p->whitelist, e);
  if (auto bad = AddEntries(*p, *body)) {
    p->whitelist = saved;
    return *bad;
  }
  return ListView(req, *p, 200);
}

Reply Delete(Store& s, const ApiRequest&, const Captures& c) {
  Reply err;
  Project* p = ProjectOr404(s, c[0], &err);
  if (!p) return err;
  Entity* e = FindEntry(*p, c[1]);
  if (!e) return EntryNotFound(c[0], c[1]);
  EraseAt(p->whitelist, e);
  return EmptyReply(204);
}

}  // namespace

void AddWhitelistRoutes(Router& r) {
  r.Add("GET", "groups/*/whitelist", List);
  // POST on the list adds entries or replaces those with the same key, while POST on one entry
  // swaps that entry for the given list.
  r.Add("POST", "groups/*/whitelist", Create);
  r.Add("GET", "groups/*/whitelist/*", Get);
  r.Add("POST", "groups/*/whitelist/*", Update);
  r.Add("DELETE", "groups/*/whitelist/*", Delete);
}

}  // namespace ko::emulator
