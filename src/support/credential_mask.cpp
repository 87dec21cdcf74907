#include "support/credential_mask.h"

namespace quorvex {

std::optional<std::string_view> url_userinfo(std::string_view url) {
  const std::size_t scheme_end = url.find("://");
  const std::size_t start = scheme_end == std::string_view::npos ? 0 : scheme_end + 3;
  const std::size_t host_end = url.find_first_of("/?#", start);
  const std::string_view authority =
      url.substr(start, host_end == std::string_view::npos ? std::string_view::npos : host_end - start);
  const std::size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return std::nullopt;
  return url.substr(start, at);
}

std::string mask_url_userinfo(std::string_view url) {
  const std::optional<std::string_view> userinfo = url_userinfo(url);
  if (!userinfo) return std::string(url);
  const std::size_t start = static_cast<std::size_t>(userinfo->data() - url.data());
  std::string out(url.substr(0, start));
  out += kCredentialMask;
  out += url.substr(start + userinfo->size());
  return out;
}

}  // namespace quorvex
