#pragma once
// The kit of the list resources: the objects a listing finds, page by page, turned into the
// host's events. An event's state is the resource identifier alone, or, when the host wants
// whole objects, what the type's own read gives for that identifier, so that a listed object
// never differs from an imported one.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "client/korvaneombrix/korvaneombrix.h"
#include "korvaneombrix/resources.h"
#include "plugin/list_resource.h"
#include "plugin/resource_data.h"
#include "plugin/schema.h"
#include "plugin/value.h"

namespace korvaneombrix {

// The most reads of listed objects that run at once.
inline constexpr size_t kListReadThreads = 4;

// One object a listing found.
struct ListedObject {
  std::string display_name;
  std::string id;  // the resource identifier the type's read addresses it by
  // Sets what the type's importer records besides the identifier, before the read (may be empty).
  std::function<base::Error(plugin::ResourceData& d)> seed{};
};

// Emits the objects of one listing in the order they are given.
class Lister {
 public:
  // Lists objects of `res` (which must outlive the lister) for one ListResource call.
  Lister(const Context* ctx, const plugin::Resource& res, plugin::Meta meta, bool include,
         int64_t limit, plugin::ListEmitFunc emit);

  // Emits the objects of one page, each read first when the host wants whole objects (a few at
  // a time, never more than the host still takes); an object a read finds gone is skipped.
  // False when the listing ends here: the host wants no more, the context ended or a read failed.
  bool Page(std::vector<ListedObject> objects);

  // The listing's outcome: `fetch_err` or the failed read as "error listing <what>: <cause>", or
  // the context's error when it ended first; none when the host had all it wanted.
  base::Error Finish(const std::string& what, const base::Error& fetch_err = {}) const;

  // The listing's context, for the requests of its pages.
  const Context* ctx() const { return ctx_; }

 private:
  struct Outcome;
  Outcome Read(const ListedObject& o) const;
  // Emits objects[from, to) in order, each as soon as it and those before it are read; the
  // reads run a few at a time and stop once the listing ends.
  void EmitWindow(const std::vector<ListedObject>& objects, size_t from, size_t to);

  const Context* ctx_;
  const plugin::Resource& res_;
  plugin::Meta meta_;
  bool include_;
  int64_t limit_;
  plugin::ListEmitFunc emit_;
  int64_t emitted_ = 0;
  bool ended_ = false;
  base::Error err_;
};

// Lists every page of T that `fetch` (as for ListPages) gives into `lister`, each item made an
// object by `to_object` (an empty optional leaves the item out); the outcome as Lister::Finish
// gives it.
template <class T, class Fetch, class ToObject>
base::Error ListInto(Lister& lister, const std::string& what, Fetch fetch, ToObject to_object) {
  RespErr paged = ListPages<T>(fetch, [&](std::vector<T>& items) {
    std::vector<ListedObject> objects;
    objects.reserve(items.size());
    for (const T& item : items) {
      std::optional<ListedObject> o = to_object(item);
      if (o) objects.push_back(std::move(*o));
    }
    return lister.Page(std::move(objects));
  });
  return lister.Finish(what, paged.err);
}

// The body of a list resource: (the `config` block, the lister, the client).
using ListBody = std::function<base::Error(const plugin::Value& config, Lister& lister, Client& c)>;

// The framework's list function of the managed type `managed` around `body`; refused with
// NotConfigured() before configure.
plugin::ListFunc ListOperation(std::shared_ptr<const plugin::Resource> managed, ListBody body);

// The `project_id` argument of a listing within a project: required, 24 hexadecimal digits.
plugin::Schema ListProjectIDSchema(std::string description);
// The `cluster_name` argument of a listing within a cluster: required, not empty.
plugin::Schema ListClusterNameSchema();

}  // namespace korvaneombrix
