#pragma once
// The arguments the model gives the codebase research tool: the `question`. Its description yields
// the schema the model is offered. The spellings the model is not offered (`codebase_understanding_queries`
// and `queries`, lists of questions, and a lone `query`) are read too, by a record of their own.
//
// The arguments are read loosely, as they always were, and never refused: texts are trimmed, blank
// ones and values that are no text dropped, and arguments that are not an object give the empty
// input (a call without a question is refused as one).

#include <string>
#include <vector>

#include "records/description.h"
#include "support/json.h"

namespace quorvex::tools {

// The spellings of the arguments the model is not offered.
struct CodebaseResearchSpellings {
  std::vector<std::string> codebase_understanding_queries;  // trimmed, blank ones dropped
  std::vector<std::string> queries;                         // trimmed, blank ones dropped
  std::string query;                                        // trimmed; "" when none
  bool operator==(const CodebaseResearchSpellings&) const = default;
};
const records::RecordDescription<CodebaseResearchSpellings>& describe(records::Tag<CodebaseResearchSpellings>);

struct CodebaseResearchInput {
  std::string question;  // trimmed; "" when none
  CodebaseResearchSpellings spellings;
  bool operator==(const CodebaseResearchInput&) const = default;
};
const records::RecordDescription<CodebaseResearchInput>& describe(records::Tag<CodebaseResearchInput>);

CodebaseResearchInput read_codebase_research_input(const Json& arguments);

// The questions of a call: the question, the codebase understanding queries, the queries and the
// query, blank ones dropped, later repeats in ASCII lower case dropped.
std::vector<std::string> codebase_research_questions(const CodebaseResearchInput& input);
// Those questions joined with a blank line.
std::string codebase_research_question_text(const CodebaseResearchInput& input);

// The questions of the arguments, read as the tool reads them.
std::vector<std::string> parse_codebase_research_args(const Json& arguments);

// The argument schema the model is offered.
Json codebase_research_schema();

}  // namespace quorvex::tools
