#pragma once
// The arguments the model gives the codebase research tool: the `question`, and the spellings the
// model is not offered (`codebase_understanding_queries` and `queries`, lists of questions, and a
// lone `query`). Its description yields the schema the model is offered: the question alone.
//
// The arguments are read loosely (read_tool_input_or_empty), as they always were, and never refused:
// texts are trimmed, blank ones and values that are no text dropped, and arguments that are not an
// object give the empty input (a call without a question is refused as one).

#include <string>
#include <vector>

#include "records/description.h"

namespace quorvex::tools {

struct CodebaseResearchInput {
  std::string question;  // trimmed; "" when none
  // The spellings the model is not offered.
  std::vector<std::string> codebase_understanding_queries;  // trimmed, blank ones dropped
  std::vector<std::string> queries;                         // trimmed, blank ones dropped
  std::string query;                                        // trimmed; "" when none
  bool operator==(const CodebaseResearchInput&) const = default;
};
const records::RecordDescription<CodebaseResearchInput>& describe(records::Tag<CodebaseResearchInput>);

// The questions of a call: the question, the codebase understanding queries, the queries and the
// query, blank ones dropped, later repeats in ASCII lower case dropped.
std::vector<std::string> codebase_research_questions(const CodebaseResearchInput& input);
// Those questions joined with a blank line.
std::string codebase_research_question_text(const CodebaseResearchInput& input);

}  // namespace quorvex::tools
