#pragma once
// A provider used only by the framework tests: one resource type with every
// kind and flag, one data source, and an in-memory remote store. Grants and
// labels (optional+computed nested lists/sets) left out get the service's own.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "plugin/schema.h"

#include <ostream>

namespace plugin {
// Readable values in test failure messages.
void PrintTo(const Value& v, std::ostream* os);
}  // namespace plugin

namespace plugin::testing {

// The "remote" objects, keyed by identifier. The provider's operations run on the
// server's threads: `objects` and `next_id` are used only under `mu`.
struct TestStore {
  std::mutex mu;
  std::map<std::string, ValueMap> objects;
  int next_id = 1;
  // When set, create fails after setting the identifier.
  std::atomic<bool> fail_create_after_id = false;
  // When set, delete runs it first and fails with its error; used only under `mu`.
  std::function<Error(const base::Context*)> before_delete;

  // The provider with the newer features (MakeFeatureProvider): "test_keyed" objects by
  // "project/name", open "test_token" tokens by token id (value: scope), the renewals seen, the
  // listing page that fails (-1: none) and how the last listing ended. Used only under `mu`.
  std::map<std::string, ValueMap> keyed;
  std::map<std::string, std::string> tokens;
  int renewals = 0;
  int fail_list_page = -1;
  int list_emitted = 0;
  bool list_told_to_stop = false;

  // A copy of the object `id` taken under the lock; empty when there is none.
  ValueMap Object(const std::string& id) {
    std::lock_guard<std::mutex> lock(mu);
    auto it = objects.find(id);
    return it == objects.end() ? ValueMap{} : it->second;
  }
};

// Set hash of the `tags` set: the tag's length times 1111, so "abcd" -> 4444.
int64_t TagHash(const Value& v);

// The provider: resource "test_thing", data source "test_lookup".
std::shared_ptr<Provider> MakeTestProvider(std::shared_ptr<TestStore> store);

// The test provider plus the newer features: resource "test_keyed" with an identity (project,
// name, and the zone the service picks), its list resource, function "repeat" and ephemeral
// resource "test_token".
std::shared_ptr<Provider> MakeFeatureProvider(std::shared_ptr<TestStore> store);

}  // namespace plugin::testing
