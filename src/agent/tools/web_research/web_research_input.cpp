#include "agent/tools/web_research/web_research_input.h"

#include <string>

#include "agent/core/arguments/tool_input.h"
#include "agent/tools/shared/lists/text_list_field.h"
#include "agent/tools/web_research/web_lookups.h"
#include "records/json_schema.h"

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

}  // namespace quorvex::tools
