#pragma once
// libcurl loaded at run time: most plugin processes never make an HTTP request, and
// loading libcurl with its dependent libraries is a large share of start-up.
// <curl/curl.h> is included for types and constants only; every call goes through CurlApi.

#include <curl/curl.h>

#include <string>

namespace http {

// The libcurl functions this program uses, resolved from libcurl.so.4. Each pointer has
// exactly the type libcurl declares (variadic ones included); decltype only reads the
// declarations, so nothing here links against libcurl.
struct CurlApi {
  decltype(&::curl_global_init) global_init;
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_reset) easy_reset;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_perform) easy_perform;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
  decltype(&::curl_share_init) share_init;
  decltype(&::curl_share_setopt) share_setopt;
  decltype(&::curl_share_cleanup) share_cleanup;
  decltype(&::curl_url) url;
  decltype(&::curl_url_cleanup) url_cleanup;
  decltype(&::curl_url_dup) url_dup;
  decltype(&::curl_url_set) url_set;
  decltype(&::curl_url_get) url_get;
  decltype(&::curl_url_strerror) url_strerror;
  decltype(&::curl_free) free;
};

// libcurl, loaded and globally initialised on the first call; nullptr with `*error` set
// ("libcurl could not be loaded: <reason>") when that failed. Every call gives the same answer.
const CurlApi* LoadCurl(std::string* error);

}  // namespace http
