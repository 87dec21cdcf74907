#include "agent/tools/web_research/web_research_input.h"

#include <string>
#include <utility>

#include "agent/core/arguments/tool_input.h"
#include "agent/tools/shared/lists/text_list_field.h"
#include "agent/tools/web_research/web_lookups.h"
#include "records/json_schema.h"

namespace quorvex::tools {
namespace {

// The fields of the offer and of the input, in the order offered.
template <class R>
records::RecordDescription<R> offered_fields(std::string name) {
  using records::Presence;
  return records::RecordDescription<R>(std::move(name))
      .field("queries", &R::queries, Presence::kDefaulted, read_trimmed_text_list)
      .offered_required()
      .explained("Public web lookups to research together in one round (max " + std::to_string(kMaxWebLookups) +
                 ").")
      .items_between(1, kMaxWebLookups)
      .field("allowed_domains", &R::allowed_domains, Presence::kDefaulted, read_trimmed_text_list)
      .explained("Optional domains to restrict results to.")
      .field("excluded_domains", &R::excluded_domains, Presence::kDefaulted, read_trimmed_text_list)
      .explained("Optional domains to exclude.");
}

}  // namespace

const records::RecordDescription<WebResearchInput>& describe(records::Tag<WebResearchInput>) {
  using R = WebResearchInput;
  static const auto description = offered_fields<R>("WebResearchInput")
                                      .field("query", &R::query, records::Presence::kDefaulted,
                                             read_trimmed_text_or_empty);
  return description;
}

const records::RecordDescription<WebResearchOffer>& describe(records::Tag<WebResearchOffer>) {
  static const auto description = offered_fields<WebResearchOffer>("WebResearchOffer");
  return description;
}

}  // namespace quorvex::tools
