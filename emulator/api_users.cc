// Database users of a project; the password is stored but never shown. A user with a
// deleteAfterDate is removed once that date has passed.
#include <cstdio>
#include <ctime>
#include <optional>

#include "emulator/api.h"

namespace ko::emulator {
namespace {

// Seconds since the epoch of an RFC 3339 date ("2026-01-02T15:04:05Z", fractions and offsets
// such as "+02:00" allowed); nothing when the text is not one.
std::optional<long long> EpochOf(const std::string& text) {
  int y, mo, d, h, mi, sec, n = 0;
  // %n stores how many characters were read and is not counted in the result, hence 6. Requiring
  // 19, the length of "2026-01-02T15:04:05", refuses shortened forms such as "2026-1-2T15:04:05".
  // A second of 60 is let through for leap seconds.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &sec, &n) != 6 ||
      n != 19 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 60) {
    return std::nullopt;
  }
  size_t i = 19;
  if (i < text.size() && text[i] == '.') {
    // Fraction digits are skipped, not rounded: "05.9" counts as second 5.
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  }
  long long offset = 0;
  if (i < text.size() && (text[i] == 'Z' || text[i] == 'z')) {
    ++i;
  } else if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    int oh, om, m = 0;
    // The offset must fill exactly five characters, as in "02:00"; "2:00" gives m = 4 and is
    // refused.
    if (std::sscanf(text.c_str() + i + 1, "%2d:%2d%n", &oh, &om, &m) != 2 || m != 5) {
      return std::nullopt;
    }
    // "+02:00" gives 7200 and "-01:30" gives -5400.
    offset = (text[i] == '+' ? 1 : -1) * (oh * 3600LL + om * 60LL);
    i += 6;
  } else {
    return std::nullopt;
  }
  // Anything left after the zone makes the whole text invalid.
  if (i != text.size()) return std::nullopt;
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, so January 2026 becomes 126 and 0.
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = sec;
  // timegm reads the fields as UTC whatever the time zone of the machine. Subtracting the offset
  // then gives the true instant: 15:04:05+02:00 is 13:04:05 UTC.
  return static_cast<long long>(timegm(&tm)) - offset;
}

// Removes the users whose deleteAfterDate has passed.
void DropExpired(Project& p) {
  // Read once, so that all users are judged against the same moment.
  const long long now = static_cast<long long>(std::time(nullptr));
  std::erase_if(p.users, [now](const Entity& u) {
    auto at = EpochOf(Str(u.doc, "deleteAfterDate"));
    // A date equal to now counts as passed. A user whose date EpochOf cannot read is kept.
    return at && *at <= now;
  });
}

// The pointer leads into p.users, so adding or erasing users makes it invalid. That is why the
// handlers call DropExpired before this lookup and not after it.
Entity* FindUser(Project& p, const std::string& username) {
  for (auto& u : p.users) {
    if (Str(u.doc, "username") == username) return &u;
  }
  return nullptr;
}

Reply UserNotFound(const std::string& project, const std::string& username) {
  return NotFound("USERNAME_NOT_FOUND",
                  "No user with username " + username + " exists in group " + project + ".");
}

// Works on a copy, so the links are never stored. The password is kept in u.secret, apart from
// doc, and thus does not appear here.
json UserView(const ApiRequest& req, const Project& p, const Entity& u) {
  json doc = u.doc;
  doc["links"] = SelfLinks(req, "groups/" + EscapeSegment(Str(p.doc, "id")) + "/databaseUsers/" +
                                    EscapeSegment(Str(u.doc, "databaseName")) + "/" +
                                    EscapeSegment(Str(u.doc, "username")));
  return doc;
}

// Checks the members a request may carry; an error answer when one is of the wrong kind.
std::optional<Reply> CheckUser(const json& body) {
  // Absent members pass; which ones are required is left to the caller, so Create and Update can
  // share this check.
  for (const char* k :
       {"username", "password", "databaseName", "ldapAuthType", "deleteAfterDate", "groupId"}) {
    if (body.contains(k) && !body[k].is_string()) {
      return ErrorReply(400, "INVALID_ATTRIBUTE", std::string("Invalid attribute ") + k + ".");
    }
  }
  // Comes after the loop above, which has made sure the member is a string. An unreadable date has
  // to be refused here, since DropExpired would never act on it.
  if (body.contains("deleteAfterDate") && !EpochOf(Str(body, "deleteAfterDate"))) {
    return ErrorReply(400, "INVALID_ATTRIBUTE", "Invalid attribute deleteAfterDate.");
  }
  if (body.contains("roles")) {
    if (!body["roles"].is_array()) {
      return ErrorReply(400, "INVALID_ATTRIBUTE", "Invalid attribute roles.");
    }
    // An empty array passes, as there is no role to test.
    for (const auto& r : body["roles"]) {
      if (!r.is_object() || Str(r, "roleName").empty() || Str(r, "databaseName").empty()) {
        return ErrorReply(400, "INVALID_ATTRIBUTE",
                          "Each role needs a roleName and a databaseName.");
      }
    }
  }
  return std::nullopt;
}

Reply Create(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Project* p = ProjectOr404(s, c[0], &err);
  if (!p) return err;
  // Done before the duplicate test, so the name of an expired user can be used again instead of
  // giving a 409.
  DropExpired(*p);
  auto body = ParseObject(req, &err);
  if (!body) return err;
  if (auto bad = CheckUser(*body)) return *bad;
  std::string username = Str(*body, "username");
  if (username.empty()) {
    return ErrorReply(400, "MISSING_ATTRIBUTE",
                      "The required attribute username was not specified.");
  }
  // Names are unique within the project, whatever databaseName the request gives.
  if (FindUser(*p, username)) {
    return ErrorReply(409, "USER_ALREADY_EXISTS",
                      "The user " + username + " already exists in group " + c[0] + ".");
  }
  Entity u;
  // The password must leave the body before the body becomes doc, because UserView shows all of
  // doc.
  u.secret["password"] = Str(*body, "password");
  body->erase("password");
  u.doc = *body;
  // The project in the path overrides a groupId sent in the body.
  u.doc["groupId"] = c[0];
  if (Str(u.doc, "databaseName").empty()) u.doc["databaseName"] = "admin";
  if (!u.doc.contains("roles")) u.doc["roles"] = json::array();
  p->users.push_back(u);
  return JsonReply(201, UserView(req, *p, p->users.back()));
}

// Users are found by name alone; the segment before it (normally "admin") is not matched.
Reply Get(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Project* p = ProjectOr404(s, c[0], &err);
  if (!p) return err;
  DropExpired(*p);
  // The captures are the project, the database segment and the username, in that order.
  Entity* u = FindUser(*p, c[2]);
  return u ? JsonReply(200, UserView(req, *p, *u)) : UserNotFound(c[0], c[2]);
}

Reply Update(Store& s, const ApiRequest& req, const Captures& c) {
  Reply err;
  Project* p = ProjectOr404(s, c[0], &err);
  if (!p) return err;
  DropExpired(*p);
  Entity* u = FindUser(*p, c[2]);
  if (!u) return UserNotFound(c[0], c[2]);
  auto body = ParseObject(req, &err);
  if (!body) return err;
  if (auto bad = CheckUser(*body)) return *bad;
  // Sending the current username again is accepted.
  if (body->contains("username") && Str(*body, "username") != c[2]) {
    return ErrorReply(400, "CANNOT_CHANGE_USERNAME", "The username cannot be changed.");
  }
  // Replaced only when sent. The erase that follows keeps the loop below from copying it into the
  // visible doc.
  if (body->contains("password")) u->secret["password"] = Str(*body, "password");
  body->erase("password");
  // Dropped without an error, so an update cannot change the stored project id.
  body->erase("groupId");
  // Merges top-level members only: a "roles" array sent here replaces the old array as a whole,
  // while members not sent stay.
  for (auto& [k, v] : body->items()) u->doc[k] = v;
  return JsonReply(200, UserView(req, *p, *u));
}

Reply Delete(Store& s, const ApiRequest&, const Captures& c) {
  Reply err;
  Project* p = ProjectOr404(s, c[0], &err);
  if (!p) return err;
  DropExpired(*p);
  Entity* u = FindUser(*p, c[2]);
  if (!u) return UserNotFound(c[0], c[2]);
  EraseAt(p->users, u);
  return EmptyReply(204);
}

Reply List(Store& s, const ApiRequest& req, const Captures& c) {
  // An unknown project is passed over here; ListInProject looks it up again and gives the 404.
  if (Project* p = s.FindProject(c[0])) DropExpired(*p);
  return ListInProject<&Project::users, UserView>(s, req, c);
}

}  // namespace

// The handlers index their captures by the position of each "*", so changing a pattern means
// changing c[0] and c[2] in them too.
void AddDatabaseUserRoutes(Router& r) {
  r.Add("GET", "groups/*/databaseUsers", List);
  r.Add("POST", "groups/*/databaseUsers", Create);
  r.Add("GET", "groups/*/databaseUsers/*/*", Get);
  r.Add("PATCH", "groups/*/databaseUsers/*/*", Update);
  r.Add("DELETE", "groups/*/databaseUsers/*/*", Delete);
}

}  // namespace ko::emulator
