#include "agent/tools/web_research/web_research_input.h"

#include <string>
#include <unordered_set>

#include "agent/core/arguments/tool_input.h"
#include "agent/research/web/web_lookups.h"
#include "agent/tools/shared/lists/text_list_field.h"
#include "records/json_schema.h"
#include "support/text.h"

namespace quorvex::tools {

const records::RecordDescription<WebResearchInput>& describe(records::Tag<WebResearchInput>) {
  using R = WebResearchInput;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("WebResearchInput")
          .field("queries", &R::queries, Presence::kDefaulted, read_trimmed_text_list)
          .offered_required()
          .explained("Public web lookups to research together in one round (max " +
                     std::to_string(kMaxWebLookups) + ").")
          .items_between(1, kMaxWebLookups)
          .field("allowed_domains", &R::allowed_domains, Presence::kDefaulted, read_trimmed_text_list)
          .explained("Optional domains to restrict results to.")
          .field("excluded_domains", &R::excluded_domains, Presence::kDefaulted, read_trimmed_text_list)
          .explained("Optional domains to exclude.")
          .field("query", &R::query, Presence::kDefaulted, read_trimmed_text_or_empty)
          .not_offered();
  return description;
}

std::vector<std::string> web_lookups_of(const WebResearchInput& input) {
  std::vector<std::string> candidates;
  if (!input.query.empty()) candidates.push_back(input.query);
  candidates.insert(candidates.end(), input.queries.begin(), input.queries.end());

  std::vector<std::string> lookups;
  std::unordered_set<std::string> seen;
  for (std::string& text : candidates) {
    if (lookups.size() == kMaxWebLookups) break;
    if (seen.insert(ascii_lower(text)).second) lookups.push_back(std::move(text));
  }
  return lookups;
}

WebDomainRules web_domain_rules_of(const WebResearchInput& input) {
  return WebDomainRules{input.allowed_domains, input.excluded_domains};
}

}  // namespace quorvex::tools
