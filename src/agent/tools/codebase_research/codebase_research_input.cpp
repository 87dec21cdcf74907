#include "agent/tools/codebase_research/codebase_research_input.h"

#include <unordered_set>
#include <utility>

#include "agent/core/arguments/tool_input.h"
#include "agent/tools/shared/lists/text_list_field.h"
#include "records/json_schema.h"
#include "support/text.h"

namespace quorvex::tools {
const records::RecordDescription<CodebaseResearchInput>& describe(records::Tag<CodebaseResearchInput>) {
  using R = CodebaseResearchInput;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("CodebaseResearchInput")
          .field("question", &R::question, Presence::kDefaulted, read_trimmed_text_or_empty)
          .offered_required()
          .explained("The standalone repo-aware question to research.");
  return description;
}

const records::RecordDescription<CodebaseResearchSpellings>& describe(records::Tag<CodebaseResearchSpellings>) {
  using R = CodebaseResearchSpellings;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("CodebaseResearchSpellings")
          .field("codebase_understanding_queries", &R::codebase_understanding_queries, Presence::kDefaulted,
                 read_trimmed_text_list)
          .field("queries", &R::queries, Presence::kDefaulted, read_trimmed_text_list)
          .field("query", &R::query, Presence::kDefaulted, read_trimmed_text_or_empty);
  return description;
}

CodebaseResearchInput read_codebase_research_input(const Json& arguments) {
  CodebaseResearchInput input = read_tool_input_or_empty<CodebaseResearchInput>(arguments);
  input.spellings = read_tool_input_or_empty<CodebaseResearchSpellings>(arguments);
  return input;
}

std::vector<std::string> codebase_research_questions(const CodebaseResearchInput& input) {
  std::vector<std::string> candidates;
  if (!input.question.empty()) candidates.push_back(input.question);
  const CodebaseResearchSpellings& more = input.spellings;
  candidates.insert(candidates.end(), more.codebase_understanding_queries.begin(),
                    more.codebase_understanding_queries.end());
  candidates.insert(candidates.end(), more.queries.begin(), more.queries.end());
  if (!more.query.empty()) candidates.push_back(more.query);

  std::vector<std::string> questions;
  std::unordered_set<std::string> seen;
  for (std::string& text : candidates) {
    if (seen.insert(ascii_lower(text)).second) questions.push_back(std::move(text));
  }
  return questions;
}

std::string codebase_research_question_text(const CodebaseResearchInput& input) {
  return join_texts(codebase_research_questions(input), "\n\n");
}

std::vector<std::string> parse_codebase_research_args(const Json& arguments) {
  return codebase_research_questions(read_codebase_research_input(arguments));
}

Json codebase_research_schema() { return records::json_schema(describe(records::Tag<CodebaseResearchInput>{})); }

}  // namespace quorvex::tools
