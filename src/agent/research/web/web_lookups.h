#pragma once
// What a web research searches and which pages it reads: its lookups' limit, its domain rules on
// result addresses, and the breadth-first pick of result pages.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "agent/research/web/web_research_items.h"

namespace quorvex::tools {

inline constexpr std::size_t kMaxWebLookups = 4;
inline constexpr std::size_t kWebResultPositionsWalked = 6;

// The allowed and excluded domains of a research.
struct WebDomainRules {
  std::vector<std::string> allowed;
  std::vector<std::string> excluded;
  bool empty() const { return allowed.empty() && excluded.empty(); }
};

// The host of an address: after its scheme's "://" (the whole text without one), up to the first
// "/", "?", "#" or "\"; without its user part, with its port ("127.0.0.1:8080"); trimmed, ASCII
// lower-cased, leading "www." labels and a closing dot removed.
std::string web_url_host(std::string_view url);

// Whether the rule (trimmed, ASCII lower-cased, leading "www." labels and a closing dot removed)
// covers the host: equal to it, or the host ends with "." and the rule. An empty rule covers nothing.
bool web_domain_matches(std::string_view host, std::string_view rule);

// False when an excluded rule covers the address's host, with or without its port; else, with
// allowed rules, true only when one of them covers the host as it is (port included); else true.
bool web_domain_allowed(std::string_view url, const WebDomainRules& rules);

// Every lookup keeps only the results whose address passes the rules, in their order; nothing
// changes without rules.
void apply_web_domain_rules(std::vector<WebLookup>& lookups, const WebDomainRules& rules);

// A result page chosen for reading: the lookup it came from and its trimmed address.
struct WebPageTarget {
  std::string query;
  std::string url;
  bool operator==(const WebPageTarget&) const = default;
};

// The first result of every lookup in lookup order, then the second of each, up to the sixth;
// each trimmed address taken once (exact text), blank ones skipped; at most four.
std::vector<WebPageTarget> merge_lookup_results(const std::vector<WebLookup>& lookups);

}  // namespace quorvex::tools
