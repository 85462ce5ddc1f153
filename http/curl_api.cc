// Loads libcurl with dlopen on first use and resolves the functions this program calls.
#include "http/curl_api.h"

#include <dlfcn.h>

#include <mutex>

namespace http {

namespace {

constexpr char kLibrary[] = "libcurl.so.4";
constexpr char kPrefix[] = "libcurl could not be loaded: ";

// Sets `*slot` to the symbol `name`; false with `*error` set when it is missing.
template <typename Fn>
bool Resolve(void* lib, const char* name, Fn* slot, std::string* error) {
  dlerror();
  void* sym = dlsym(lib, name);
  if (sym == nullptr) {
    const char* why = dlerror();
    *error = std::string(kPrefix) + (why ? why : std::string("missing symbol ") + name);
    return false;
  }
  *slot = reinterpret_cast<Fn>(sym);
  return true;
}

// Opens the library and fills `api`; the library stays loaded for the life of the process.
bool Load(CurlApi* api, std::string* error) {
  void* lib = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    const char* why = dlerror();
    *error = std::string(kPrefix) + (why ? why : kLibrary);
    return false;
  }
  bool ok = Resolve(lib, "curl_global_init", &api->global_init, error) &&
            Resolve(lib, "curl_easy_init", &api->easy_init, error) &&
            Resolve(lib, "curl_easy_cleanup", &api->easy_cleanup, error) &&
            Resolve(lib, "curl_easy_reset", &api->easy_reset, error) &&
            Resolve(lib, "curl_easy_setopt", &api->easy_setopt, error) &&
            Resolve(lib, "curl_easy_perform", &api->easy_perform, error) &&
            Resolve(lib, "curl_easy_getinfo", &api->easy_getinfo, error) &&
            Resolve(lib, "curl_easy_strerror", &api->easy_strerror, error) &&
            Resolve(lib, "curl_slist_append", &api->slist_append, error) &&
            Resolve(lib, "curl_slist_free_all", &api->slist_free_all, error) &&
            Resolve(lib, "curl_share_init", &api->share_init, error) &&
            Resolve(lib, "curl_share_setopt", &api->share_setopt, error) &&
            Resolve(lib, "curl_share_cleanup", &api->share_cleanup, error) &&
            Resolve(lib, "curl_url", &api->url, error) &&
            Resolve(lib, "curl_url_cleanup", &api->url_cleanup, error) &&
            Resolve(lib, "curl_url_dup", &api->url_dup, error) &&
            Resolve(lib, "curl_url_set", &api->url_set, error) &&
            Resolve(lib, "curl_url_get", &api->url_get, error) &&
            Resolve(lib, "curl_url_strerror", &api->url_strerror, error) &&
            Resolve(lib, "curl_free", &api->free, error);
  if (!ok) {
    dlclose(lib);
    return false;
  }
  CURLcode rc = api->global_init(CURL_GLOBAL_DEFAULT);
  if (rc != CURLE_OK) {
    *error = std::string(kPrefix) + "curl_global_init: " + api->easy_strerror(rc);
    // The library stays open: a failed global init may have left state behind.
    return false;
  }
  return true;
}

}  // namespace

const CurlApi* LoadCurl(std::string* error) {
  static CurlApi api{};
  static const CurlApi* loaded = nullptr;
  static std::string failure;
  static std::once_flag once;
  std::call_once(once, [] {
    if (Load(&api, &failure)) loaded = &api;
  });
  if (loaded == nullptr && error != nullptr) *error = failure;
  return loaded;
}

}  // namespace http
