#include "http/curl_library.h"

namespace quorvex::http::detail {

Result<CurlLibrary> CurlLibrary::open(const std::string& soname) {
  auto library = SharedLibrary::open(soname);
  if (!library) return Err("the HTTP library: " + library.error());
  CurlLibrary curl{std::move(*library)};
  const SharedLibrary& from = curl.library;
  for (Status found : {
           from.find("curl_global_init", curl.global_init),
           from.find("curl_easy_init", curl.easy_init),
           from.find("curl_easy_cleanup", curl.easy_cleanup),
           from.find("curl_easy_setopt", curl.easy_setopt),
           from.find("curl_easy_getinfo", curl.easy_getinfo),
           from.find("curl_easy_pause", curl.easy_pause),
           from.find("curl_easy_strerror", curl.easy_strerror),
           from.find("curl_slist_append", curl.slist_append),
           from.find("curl_slist_free_all", curl.slist_free_all),
           from.find("curl_mime_init", curl.mime_init),
           from.find("curl_mime_free", curl.mime_free),
           from.find("curl_mime_addpart", curl.mime_addpart),
           from.find("curl_mime_name", curl.mime_name),
           from.find("curl_mime_filename", curl.mime_filename),
           from.find("curl_mime_type", curl.mime_type),
           from.find("curl_mime_data_cb", curl.mime_data_cb),
           from.find("curl_multi_init", curl.multi_init),
           from.find("curl_multi_cleanup", curl.multi_cleanup),
           from.find("curl_multi_setopt", curl.multi_setopt),
           from.find("curl_multi_add_handle", curl.multi_add_handle),
           from.find("curl_multi_remove_handle", curl.multi_remove_handle),
           from.find("curl_multi_perform", curl.multi_perform),
           from.find("curl_multi_poll", curl.multi_poll),
           from.find("curl_multi_wakeup", curl.multi_wakeup),
           from.find("curl_multi_timeout", curl.multi_timeout),
           from.find("curl_multi_info_read", curl.multi_info_read),
           from.find("curl_multi_socket_action", curl.multi_socket_action),
       }) {
    if (!found) return Err("the HTTP library: " + found.error());
  }
  const CURLcode started = curl.global_init(CURL_GLOBAL_DEFAULT);
  if (started != CURLE_OK) {
    return Err("the HTTP library: " + soname + " could not start: " + curl.easy_strerror(started));
  }
  return curl;
}

const Result<CurlLibrary>& curl_library() {
  // Made once, under the guard the language gives a function's static, and never closed: a thread
  // still in the library at exit (a resolver's, a stream's) must not find its code unmapped.
  static const Result<CurlLibrary>* const opened = new Result<CurlLibrary>(CurlLibrary::open(kCurlSoname));
  return *opened;
}

}  // namespace quorvex::http::detail
