#include "agent/job_entries/job_questions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/loose_readers.h"

namespace quorvex::tools {
namespace {

using Texts = std::vector<std::string>;

Texts job_questions_of(const Json& observation) { return records::read_loose_record<JobQuestions>(observation).questions; }

TEST(JobQuestions, QuestionElseQueryAsWritten) {
  const Json jobs = Json::array({{{"question", ""}, {"query", "q"}},
                                 {{"query", "q2"}},
                                 {{"question", 3}, {"query", "q3"}},
                                 {{"question", nullptr}, {"query", "q4"}},
                                 {{"question", "  spaced "}},
                                 {{"query", Json::array({"x"})}},
                                 "loose",
                                 Json::array({{{"question", "nested"}}})});
  EXPECT_EQ(job_questions_of(Json{{"jobs", jobs}, {"kind", "research.web"}}), (Texts{"", "q2", "  spaced "}));
}

TEST(JobQuestions, NoListGivesNothing) {
  for (const Json& jobs : {Json(), Json::object(), Json("[\"a\"]"), Json({{"question", "q"}})}) {
    EXPECT_TRUE(job_questions_of(Json{{"jobs", jobs}}).empty()) << jobs.dump();
  }
  EXPECT_TRUE(job_questions_of(Json::object()).empty());
  EXPECT_TRUE(job_questions_of(Json::array({Json{{"jobs", Json::array({{{"query", "q"}}})}}})).empty());
}

}  // namespace
}  // namespace quorvex::tools
