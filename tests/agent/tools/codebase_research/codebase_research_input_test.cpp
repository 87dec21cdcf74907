// The questions a codebase research call's arguments ask, from every spelling the model uses.

#include "agent/tools/codebase_research/codebase_research_input.h"
#include "agent/core/arguments/tool_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::tools {
namespace {

using Texts = std::vector<std::string>;

Texts questions_of(const Json& arguments) {
  return codebase_research_questions(read_tool_input_or_empty<CodebaseResearchInput>(arguments));
}

TEST(CodebaseResearchArgs, QuestionsComeFromEveryKeyOnceInAnyCase) {
  const Json arguments{{"question", "  "},
                       {"codebase_understanding_queries", Json::array({"Auth flow", 7, "auth FLOW", ""})},
                       {"queries", "not a list"},
                       {"query", " session store "}};
  EXPECT_EQ(questions_of(arguments), (Texts{"Auth flow", "session store"}));
  EXPECT_EQ(codebase_research_question_text(read_tool_input_or_empty<CodebaseResearchInput>(arguments)), "Auth flow\n\nsession store");
  EXPECT_EQ(questions_of(Json{{"question", "Q"}, {"queries", {"a", "q"}}, {"query", "A"}}),
            (Texts{"Q", "a"}));
  EXPECT_EQ(codebase_research_question_text(read_tool_input_or_empty<CodebaseResearchInput>(Json::object())), "");
  EXPECT_EQ(codebase_research_question_text(read_tool_input_or_empty<CodebaseResearchInput>(Json::array({"x"}))), "");
}

}  // namespace
}  // namespace quorvex::tools
