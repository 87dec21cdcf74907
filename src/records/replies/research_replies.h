#pragma once
// Replies of the research side calls: the web research summary and the workspace research hunt and
// brief. Every field is defaulted and keys are snake_case only; the readers check no bounds or
// words, the research tools decide what an empty or overlong value means.

#include <string>
#include <string_view>
#include <vector>

#include "records/description.h"
#include "support/result.h"

namespace quorvex::records {

struct SummarySource {
  std::string title;  // empty: the result shows the URL instead
  std::string url;
};
const RecordDescription<SummarySource>& describe(Tag<SummarySource>);

// `web_research_summary`.
struct WebSummaryReply {
  std::string brief;
  std::vector<SummarySource> sources;
};
const RecordDescription<WebSummaryReply>& describe(Tag<WebSummaryReply>);

// `workspace_research_hunt`.
struct HuntReply {
  std::vector<std::string> queries;
  std::vector<std::string> paths;
};
const RecordDescription<HuntReply>& describe(Tag<HuntReply>);

struct BriefEvidence {
  std::string summary;
  std::string path;
};
const RecordDescription<BriefEvidence>& describe(Tag<BriefEvidence>);

// `workspace_research_understanding`.
struct BriefReply {
  std::string query_response;
  std::vector<BriefEvidence> evidence;
  std::string confidence;  // any text, not only the schema's high, medium, low
  std::vector<std::string> open_questions;
};
const RecordDescription<BriefReply>& describe(Tag<BriefReply>);

// From a JSON value.
Result<WebSummaryReply> read_summary_json(const Json& value);
Result<SummarySource> read_summary_source(const Json& value);
Result<HuntReply> read_hunt_json(const Json& value);
Result<BriefReply> read_brief_json(const Json& value);
Result<BriefEvidence> read_brief_evidence(const Json& value);

// From a model's reply text, through the structured reply reader.
Result<WebSummaryReply> read_summary_json_reply(std::string_view candidate);
Result<HuntReply> read_hunt_json_reply(std::string_view candidate);
Result<BriefReply> read_brief_json_reply(std::string_view candidate);

// From one reading of the reply text that the structured reply reader hands on: the
// whole text is the record (only white space may follow); errors end " at line L column C".
Result<WebSummaryReply> read_web_research_summary(std::string_view text);

}  // namespace quorvex::records
