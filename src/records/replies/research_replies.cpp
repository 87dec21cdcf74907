#include "records/replies/research_replies.h"

#include "records/record_json.h"
#include "records/structured_reply.h"

namespace quorvex::records {

// The summary's schema, which the summarizer is sent, offers both fields of the summary and of a
// source as required; reading keeps them defaulted.
const RecordDescription<SummarySource>& describe(Tag<SummarySource>) {
  static const auto description = RecordDescription<SummarySource>("SummarySource")
                                      .defaulted("title", &SummarySource::title)
                                      .offered_required()
                                      .defaulted("url", &SummarySource::url)
                                      .offered_required();
  return description;
}

const RecordDescription<SummaryJson>& describe(Tag<SummaryJson>) {
  static const auto description = RecordDescription<SummaryJson>("SummaryJson")
                                      .defaulted("brief", &SummaryJson::brief)
                                      .offered_required()
                                      .defaulted("sources", &SummaryJson::sources)
                                      .offered_required();
  return description;
}

const RecordDescription<HuntJson>& describe(Tag<HuntJson>) {
  static const auto description = RecordDescription<HuntJson>("HuntJson")
                                      .defaulted("queries", &HuntJson::queries)
                                      .defaulted("paths", &HuntJson::paths);
  return description;
}

const RecordDescription<BriefEvidence>& describe(Tag<BriefEvidence>) {
  static const auto description = RecordDescription<BriefEvidence>("BriefEvidence")
                                      .defaulted("summary", &BriefEvidence::summary)
                                      .defaulted("path", &BriefEvidence::path);
  return description;
}

const RecordDescription<BriefJson>& describe(Tag<BriefJson>) {
  static const auto description = RecordDescription<BriefJson>("BriefJson")
                                      .defaulted("query_response", &BriefJson::query_response)
                                      .defaulted("evidence", &BriefJson::evidence)
                                      .defaulted("confidence", &BriefJson::confidence)
                                      .defaulted("open_questions", &BriefJson::open_questions);
  return description;
}

Result<SummaryJson> read_summary_json(const Json& value) { return read_from_value<SummaryJson>(value); }
Result<SummarySource> read_summary_source(const Json& value) { return read_from_value<SummarySource>(value); }
Result<HuntJson> read_hunt_json(const Json& value) { return read_from_value<HuntJson>(value); }
Result<BriefJson> read_brief_json(const Json& value) { return read_from_value<BriefJson>(value); }
Result<BriefEvidence> read_brief_evidence(const Json& value) { return read_from_value<BriefEvidence>(value); }

Result<SummaryJson> read_web_research_summary(std::string_view text) { return read_from_text<SummaryJson>(text); }

Result<SummaryJson> read_summary_json_reply(std::string_view candidate) {
  return read_structured_reply<SummaryJson>(candidate);
}
Result<HuntJson> read_hunt_json_reply(std::string_view candidate) { return read_structured_reply<HuntJson>(candidate); }
Result<BriefJson> read_brief_json_reply(std::string_view candidate) {
  return read_structured_reply<BriefJson>(candidate);
}

}  // namespace quorvex::records
