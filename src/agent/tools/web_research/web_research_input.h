#pragma once
// The arguments the model gives the web research tool: the lookups in `queries` and the domains
// results are kept to or kept from, and a lone lookup in `query`, a spelling the model is not
// offered. The input's description, all but the lone lookup offered, yields the schema the model is
// offered.
//
// The arguments are read loosely (read_tool_input_or_empty), as they always were, and never refused:
// texts are trimmed, blank ones and values that are no text dropped, and arguments that are not an
// object give the empty input (a call without lookups is refused as one).

#include <string>
#include <vector>

#include "agent/research/web/web_lookups.h"
#include "records/description.h"

namespace quorvex::tools {

struct WebResearchInput {
  std::vector<std::string> queries;           // trimmed, blank ones dropped
  std::vector<std::string> allowed_domains;   // trimmed, blank ones dropped
  std::vector<std::string> excluded_domains;  // trimmed, blank ones dropped
  std::string query;                          // the lone lookup, trimmed; "" when none
  bool operator==(const WebResearchInput&) const = default;
};
const records::RecordDescription<WebResearchInput>& describe(records::Tag<WebResearchInput>);

// The query first (when not blank), then the queries; later repeats in ASCII lower case dropped;
// the first four.
std::vector<std::string> web_lookups_of(const WebResearchInput& input);

// The call's allowed and excluded domains.
WebDomainRules web_domain_rules_of(const WebResearchInput& input);

}  // namespace quorvex::tools
