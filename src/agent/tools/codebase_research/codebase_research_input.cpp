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
          .explained("The standalone repo-aware question to research.")
          .field("codebase_understanding_queries", &R::codebase_understanding_queries, Presence::kDefaulted,
                 read_trimmed_text_list)
          .not_offered()
          .field("queries", &R::queries, Presence::kDefaulted, read_trimmed_text_list)
          .not_offered()
          .field("query", &R::query, Presence::kDefaulted, read_trimmed_text_or_empty)
          .not_offered();
  return description;
}

std::vector<std::string> codebase_research_questions(const CodebaseResearchInput& input) {
  std::vector<std::string> candidates;
  if (!input.question.empty()) candidates.push_back(input.question);
  candidates.insert(candidates.end(), input.codebase_understanding_queries.begin(),
                    input.codebase_understanding_queries.end());
  candidates.insert(candidates.end(), input.queries.begin(), input.queries.end());
  if (!input.query.empty()) candidates.push_back(input.query);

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

}  // namespace quorvex::tools
