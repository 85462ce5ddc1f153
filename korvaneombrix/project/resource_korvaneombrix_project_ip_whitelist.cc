// Resource korvaneombrix_project_ip_whitelist: a group of whitelist entries of
// one project, created in one request and deleted entry by entry.
#include "client/korvaneombrix/project_ip_whitelist.h"

#include <map>
#include <set>

#include "base/log.h"
#include "korvaneombrix/common/import_id_form.h"
#include "korvaneombrix/common/lost_create.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/common/state_id.h"
#include "korvaneombrix/network/network_cidr.h"
#include "korvaneombrix/project/project_ip_whitelist.h"
#include "korvaneombrix/project/project_ip_whitelist_binding.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"
#include "plugin/validators.h"

namespace korvaneombrix {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;
using plugin::Value;
using Entries = std::vector<ProjectIPWhitelist>;

int64_t FilterParamsHash(const Value& block) {
  const auto& m = block.as_map();
  auto text = [&m](const char* name) -> std::string {
    auto it = m.find(name);
    return it == m.end() ? std::string() : it->second.as_string();
  };
  const std::string ip = text("ip_address");
  if (!ip.empty()) return plugin::HashString(ip);
  auto parsed = ParseCIDR(text("cidr_block"));
  return plugin::HashString(parsed.err ? "<nil>" : parsed.value.network);
}

std::vector<std::string> WhiteListMap(const Entries& entries) {
  std::vector<std::string> keys;
  for (const auto& e : entries) {
    if (!e.cidr_block.empty()) {
      keys.push_back(e.cidr_block);
    } else if (!e.ip_address.empty()) {
      keys.push_back(e.ip_address);
    }
  }
  return keys;
}

namespace {

std::string Join(const std::vector<std::string>& parts, const std::string& sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? sep : "") + parts[i];
  return out;
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t at = s.find(sep, start);
    out.push_back(s.substr(start, at - start));
    if (at == std::string::npos) return out;
    start = at + 1;
  }
}

// Fetches every entry named in the identifier, in the identifier's order; entries the service
// no longer has (404) are left out.
base::Result<Entries> GetProjectIPWhitelist(const Context* ctx, const ResourceData& d, Client& c) {
  StateIDValues ids = DecodeStateID(d.Id());
  Entries out;
  for (const std::string& key : Split(ids["entries"], ',')) {
    auto got = c.project_ip_whitelist->Get(ctx, ids["project_id"], key);
    if (IsNotFound(got.resp, got.err)) {
      base::Log("WARN", "project IP whitelist entry " + key + " of project " + ids["project_id"] +
                            " was not found at the service: dropping it from the state");
      continue;
    }
    if (got.err) return Prefixed("error getting project IP whitelist information", got.err);
    if (got.value.cidr_block.empty() && got.value.ip_address.empty())
      return AnswerMismatch("project IP whitelist entry", key,
                            "it holds neither a CIDR block nor an IP address");
    out.push_back(std::move(got.value));
  }
  return {std::move(out), {}};
}

Error ReadProjectIPWhitelist(const Context* ctx, ResourceData& d, Client& c) {
  auto got = GetProjectIPWhitelist(ctx, d, c);
  if (got.err) return got.err;
  if (got.value.empty()) {
    MarkGone(d, "project IP whitelist");
    return {};
  }
  // The project comes from the identifier too, so that a state that holds only the
  // identifier is filled in.
  const std::string project = DecodeStateID(d.Id())["project_id"];
  if (Error e = ProjectIPWhitelistBinding().Flatten({project, got.value}, d,
                                                    "project IP whitelist (" + project + ")"))
    return e;
  // Entries found gone leave the identifier too, so that delete does not ask for them again.
  d.SetId(EntriesID(project, got.value));
  return {};
}

Error CreateProjectIPWhitelist(const Context* ctx, ResourceData& d, Client& c) {
  auto req = ProjectIPWhitelistBinding().Expand(d);
  if (req.err) return Prefixed("error creating project IP whitelist", req.err);
  const std::string& project = req.value.project_id;
  const Entries& entries = req.value.entries;
  if (entries.empty())
    return Error("error creating project IP whitelist: the whitelist holds no entry");
  auto created = c.project_ip_whitelist->Create(ctx, project, entries);
  if (LostAnswer how = ClassifyLostAnswer(created.resp, created.err, false);
      how != LostAnswer::kNone) {
    LostCreate found =
        RecoverWhitelistCreate(ctx, c, how, created.err, project, WhiteListMap(entries));
    if (!found.adopt) return Prefixed("error creating project IP whitelist", found.err);
  } else if (created.err) {
    return Prefixed("error creating project IP whitelist", created.err);
  }
  d.SetId(EntriesID(project, entries));
  return ReadProjectIPWhitelist(ctx, d, c);
}

// An entry the service holds as `have` already says what `want` asks for (no comment asked for
// keeps the service's).
bool SameEntry(const ProjectIPWhitelist& want, const ProjectIPWhitelist& have) {
  return want.comment.empty() || want.comment == have.comment;
}

// Changes the group in place without a moment in which an entry still wanted is missing: the
// new and changed entries are added first, in one request, then only the entries no longer
// wanted are deleted. Entries that stay as they are get no request.
Error UpdateProjectIPWhitelist(const Context* ctx, ResourceData& d, Client& c) {
  std::vector<std::string> changed;
  auto planned = ProjectIPWhitelistBinding().ExpandChanged(d, &changed);
  if (planned.err) return Prefixed("error updating project IP whitelist", planned.err);
  if (changed.empty()) return ReadProjectIPWhitelist(ctx, d, c);
  auto have = GetProjectIPWhitelist(ctx, d, c);
  if (have.err) return have.err;
  const std::string project = DecodeStateID(d.Id())["project_id"];
  const Entries& want = planned.value.entries;
  std::map<std::string, const ProjectIPWhitelist*> held;
  for (const auto& e : have.value) held[WhiteListMap({e}).front()] = &e;

  Entries add;
  std::set<std::string> wanted;
  for (const auto& e : want) {
    const std::vector<std::string> key = WhiteListMap({e});
    if (key.empty()) continue;
    wanted.insert(key.front());
    auto it = held.find(key.front());
    if (it == held.end() || !SameEntry(e, *it->second)) add.push_back(e);
  }
  if (!add.empty()) {
    auto added = c.project_ip_whitelist->Create(ctx, project, add);
    if (added.err) return Prefixed("error updating project IP whitelist", added.err);
  }
  // From here the identifier names what the service holds: every wanted entry, and the
  // entries whose delete failed, so that the next plan deletes them again.
  std::vector<std::string> keys = WhiteListMap(want);
  Error last;
  for (const auto& [key, e] : held) {
    if (wanted.count(key)) continue;
    auto res = c.project_ip_whitelist->Delete(ctx, project, key);
    if (res.err && !IsNotFound(res.resp, res.err)) {
      last = res.err;
      keys.push_back(key);
    }
  }
  d.SetId(EncodeStateID({{"project_id", project}, {"entries", Join(keys, ",")}}));
  Error read = ReadProjectIPWhitelist(ctx, d, c);
  if (last) return Prefixed("error updating project IP whitelist", last);
  return read;
}

Error DeleteProjectIPWhitelist(const Context* ctx, ResourceData& d, Client& c) {
  auto got = GetProjectIPWhitelist(ctx, d, c);
  if (got.err) return got.err;
  const std::string project = DecodeStateID(d.Id())["project_id"];
  Error last;
  for (const std::string& key : WhiteListMap(got.value)) {
    auto res = c.project_ip_whitelist->Delete(ctx, project, key);
    if (res.err && !IsNotFound(res.resp, res.err)) last = res.err;
  }
  if (last) return Prefixed("error deleting project IP whitelist", last);
  return {};
}

plugin::ImportResult ImportProjectIPWhitelist(const Context* ctx, std::shared_ptr<ResourceData> d,
                                              Client& c) {
  // The project's identifier, or the resource identifier the host shows in state.
  auto parts = ParseImportID(d->Id(), {"project_id"}, 0);
  if (!parts)
    return Error("import format error: to import an IP whitelist, use the format {project_id}");
  const std::string project = (*parts)["project_id"];
  if (Error e = CheckImportParts("an IP whitelist", "{project_id}",
                                 {{.name = "project_id", .value = project, .object_id = true}}))
    return e;
  // Every page: a project may hold more entries than one page of the list.
  auto listed = ListEveryPage<ProjectIPWhitelist>(
      [&](const ListOptions* opts) { return c.project_ip_whitelist->List(ctx, project, opts); });
  if (listed.err)
    return Prefixed("Couldn't import ip whitelist [] in project_id " + project + ", error",
                    listed.err);
  if (Error e = ProjectIPWhitelistBinding().Flatten({project, listed.value}, *d,
                                                    "IP whitelist (" + project + ")"))
    return e;
  d->SetId(EntriesID(project, listed.value));
  return std::vector{d};
}

}  // namespace

std::string EntriesID(const std::string& project, const Entries& entries) {
  return EncodeStateID({{"project_id", project}, {"entries", Join(WhiteListMap(entries), ",")}});
}

plugin::ValidationResult ValidateWhitelistEntry(const Value& entry) {
  plugin::ValidationResult res;
  if (entry.kind() != Value::Kind::Map) return res;
  const auto& m = entry.as_map();
  auto text = [&m](const char* name) -> std::string {
    auto it = m.find(name);
    return it == m.end() ? std::string() : it->second.as_string();
  };
  const std::string cidr = text("cidr_block"), ip = text("ip_address");
  if (!cidr.empty() && !ip.empty()) {
    res.errors.emplace_back("a whitelist entry sets both cidr_block (" + cidr +
                            ") and ip_address (" + ip + "): set exactly one of them");
  } else if (cidr.empty() && ip.empty()) {
    res.errors.emplace_back(
        "a whitelist entry sets neither cidr_block nor ip_address: set exactly one of them");
  }
  return res;
}

std::shared_ptr<plugin::Resource> ResourceProjectIPWhitelist() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema = ProjectIPWhitelistBinding().ResourceSchema();
  r->create = Operation(CreateProjectIPWhitelist);
  r->read = Operation(ReadProjectIPWhitelist);
  r->update = Operation(UpdateProjectIPWhitelist);
  r->del = Operation(DeleteProjectIPWhitelist);
  r->importer = Operation(ImportProjectIPWhitelist);
  return r;
}

}  // namespace korvaneombrix
