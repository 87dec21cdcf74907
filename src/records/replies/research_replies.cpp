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

const RecordDescription<WebSummaryReply>& describe(Tag<WebSummaryReply>) {
  static const auto description = RecordDescription<WebSummaryReply>("SummaryJson")
                                      .defaulted("brief", &WebSummaryReply::brief)
                                      .offered_required()
                                      .defaulted("sources", &WebSummaryReply::sources)
                                      .offered_required();
  return description;
}

const RecordDescription<HuntReply>& describe(Tag<HuntReply>) {
  static const auto description = RecordDescription<HuntReply>("HuntJson")
                                      .defaulted("queries", &HuntReply::queries)
                                      .defaulted("paths", &HuntReply::paths);
  return description;
}

const RecordDescription<BriefEvidence>& describe(Tag<BriefEvidence>) {
  static const auto description = RecordDescription<BriefEvidence>("BriefEvidence")
                                      .defaulted("summary", &BriefEvidence::summary)
                                      .defaulted("path", &BriefEvidence::path);
  return description;
}

const RecordDescription<BriefReply>& describe(Tag<BriefReply>) {
  static const auto description = RecordDescription<BriefReply>("BriefJson")
                                      .defaulted("query_response", &BriefReply::query_response)
                                      .defaulted("evidence", &BriefReply::evidence)
                                      .defaulted("confidence", &BriefReply::confidence)
                                      .defaulted("open_questions", &BriefReply::open_questions);
  return description;
}

Result<WebSummaryReply> read_summary_json(const Json& value) { return read_from_value<WebSummaryReply>(value); }
Result<SummarySource> read_summary_source(const Json& value) { return read_from_value<SummarySource>(value); }
Result<HuntReply> read_hunt_json(const Json& value) { return read_from_value<HuntReply>(value); }
Result<BriefReply> read_brief_json(const Json& value) { return read_from_value<BriefReply>(value); }
Result<BriefEvidence> read_brief_evidence(const Json& value) { return read_from_value<BriefEvidence>(value); }

Result<WebSummaryReply> read_web_research_summary(std::string_view text) { return read_from_text<WebSummaryReply>(text); }

Result<WebSummaryReply> read_summary_json_reply(std::string_view candidate) {
  return read_structured_reply<WebSummaryReply>(candidate);
}
Result<HuntReply> read_hunt_json_reply(std::string_view candidate) { return read_structured_reply<HuntReply>(candidate); }
Result<BriefReply> read_brief_json_reply(std::string_view candidate) {
  return read_structured_reply<BriefReply>(candidate);
}

}  // namespace quorvex::records
