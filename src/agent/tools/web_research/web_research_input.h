#pragma once
// The arguments the model gives the web research tool: the lookups in `queries` and the domains
// results are kept to or kept from. Its description yields the schema the model is offered. A lone
// lookup in `query`, a spelling the model is not offered, is read too, by a record of its own.
//
// The arguments are read loosely, as they always were, and never refused: texts are trimmed, blank
// ones and values that are no text dropped, and arguments that are not an object give the empty
// input (a call without lookups is refused as one).

#include <string>
#include <vector>

#include "records/description.h"
#include "support/json.h"

namespace quorvex::tools {

struct WebResearchInput {
  std::vector<std::string> queries;           // trimmed, blank ones dropped
  std::vector<std::string> allowed_domains;   // trimmed, blank ones dropped
  std::vector<std::string> excluded_domains;  // trimmed, blank ones dropped
  std::string query;                          // the lone lookup, trimmed; "" when none
  bool operator==(const WebResearchInput&) const = default;
};
const records::RecordDescription<WebResearchInput>& describe(records::Tag<WebResearchInput>);

// The spelling of the arguments the model is not offered.
struct LoneWebLookup {
  std::string query;
};
const records::RecordDescription<LoneWebLookup>& describe(records::Tag<LoneWebLookup>);

WebResearchInput read_web_research_input(const Json& arguments);

// The argument schema the model is offered.
Json web_research_schema();

}  // namespace quorvex::tools
