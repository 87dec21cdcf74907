#pragma once
// libcurl, opened at the first exchange instead of with the program: a start that makes no
// exchange loads neither it nor what it links (the TLS libraries, LDAP, SSH, RTMP), nor runs their
// constructors. The headers still give every type and constant; the functions the client calls
// are taken into this table. Internal to the HTTP client.

#include <curl/curl.h>

#include <string>

#include "support/result.h"
#include "support/shared_library.h"

namespace quorvex::http::detail {

// The name the dynamic loader looks libcurl up by (its ABI's soname).
inline constexpr const char* kCurlSoname = "libcurl.so.4";

struct CurlLibrary {
  // Opens the library `soname` names, takes every function below and starts libcurl
  // (curl_global_init); the error names the library and what went wrong. The process's own
  // libcurl is curl_library(); a test may open another name.
  static Result<CurlLibrary> open(const std::string& soname);

  SharedLibrary library;

  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_pause) easy_pause = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
  decltype(&::curl_mime_init) mime_init = nullptr;
  decltype(&::curl_mime_free) mime_free = nullptr;
  decltype(&::curl_mime_addpart) mime_addpart = nullptr;
  decltype(&::curl_mime_name) mime_name = nullptr;
  decltype(&::curl_mime_filename) mime_filename = nullptr;
  decltype(&::curl_mime_type) mime_type = nullptr;
  decltype(&::curl_mime_data_cb) mime_data_cb = nullptr;
  decltype(&::curl_multi_init) multi_init = nullptr;
  decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
  decltype(&::curl_multi_setopt) multi_setopt = nullptr;
  decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&::curl_multi_perform) multi_perform = nullptr;
  decltype(&::curl_multi_poll) multi_poll = nullptr;
  decltype(&::curl_multi_wakeup) multi_wakeup = nullptr;
  decltype(&::curl_multi_timeout) multi_timeout = nullptr;
  decltype(&::curl_multi_info_read) multi_info_read = nullptr;
  decltype(&::curl_multi_socket_action) multi_socket_action = nullptr;
};

// The process's libcurl (kCurlSoname), opened and started by the first call, from whichever
// thread; every later call answers the same table, or the same error when it could not be opened.
const Result<CurlLibrary>& curl_library();

}  // namespace quorvex::http::detail
