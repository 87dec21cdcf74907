#include "agent/research/web/web_lookups.h"

#include <algorithm>
#include <set>

#include "brain/file_check_entry.h"
#include "support/text.h"

namespace quorvex::tools {
namespace {

constexpr std::string_view kWww = "www.";

// Trimmed, lower-cased, without leading "www." labels and a closing dot.
std::string plain_domain(std::string_view text) {
  std::string domain = ascii_lower(trim_white_space(text));
  std::string_view rest = domain;
  while (rest.starts_with(kWww)) rest.remove_prefix(kWww.size());
  while (!rest.empty() && rest.back() == '.') rest.remove_suffix(1);
  return std::string(rest);
}

// The host's name without a port: "[::1]:8080" -> "::1", "example.com:443" -> "example.com".
std::string host_without_port(std::string_view host) {
  if (host.starts_with('[')) {
    host.remove_prefix(1);
    return std::string(host.substr(0, host.find(']')));
  }
  const std::size_t colon = host.rfind(':');
  if (colon == std::string_view::npos) return std::string(host);
  const std::string_view port = host.substr(colon + 1);
  if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::string(host);
  return plain_domain(host.substr(0, colon));
}

}  // namespace

std::string web_url_host(std::string_view url) {
  std::string_view rest = trim_white_space(url);
  if (auto scheme = rest.find("://"); scheme != std::string_view::npos) rest.remove_prefix(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#\\"));
  // A user part names nobody's domain: it is dropped. The port stays: a rule names a host as it is
  // reached, so "127.0.0.1" does not cover "127.0.0.1:8080".
  if (auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  return plain_domain(rest);
}

bool web_domain_matches(std::string_view host, std::string_view rule) {
  const std::string domain = plain_domain(rule);
  if (domain.empty()) return false;
  if (host == domain) return true;
  return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

bool web_domain_allowed(std::string_view url, const WebDomainRules& rules) {
  const std::string host = web_url_host(url);
  const std::string name = host_without_port(host);
  // An excluded host stays excluded behind any port it is reached on.
  for (const std::string& rule : rules.excluded) {
    if (web_domain_matches(host, rule) || web_domain_matches(name, rule)) return false;
  }
  if (rules.allowed.empty()) return true;
  for (const std::string& rule : rules.allowed) {
    if (web_domain_matches(host, rule)) return true;
  }
  return false;
}

void apply_web_domain_rules(std::vector<WebLookup>& lookups, const WebDomainRules& rules) {
  if (rules.empty()) return;
  for (WebLookup& lookup : lookups) {
    std::erase_if(lookup.results,
                  [&](const WebSearchResult& result) { return !web_domain_allowed(result.url, rules); });
  }
}

std::vector<WebPageTarget> merge_lookup_results(const std::vector<WebLookup>& lookups) {
  std::vector<brain::LookupHit> merged;
  std::set<std::string> seen;
  const auto walk = [&] {
    for (std::size_t position = 0; position < kWebResultPositionsWalked; ++position) {
      for (const WebLookup& lookup : lookups) {
        if (position >= lookup.results.size()) continue;
        if (!brain::collect_lookup_result(merged, seen, lookup.query, lookup.results[position].url)) return;
      }
    }
  };
  walk();
  std::vector<WebPageTarget> targets;
  targets.reserve(merged.size());
  for (auto& [query, url] : merged) targets.push_back(WebPageTarget{std::move(query), std::move(url)});
  return targets;
}

}  // namespace quorvex::tools
