// The receipt lines of a read result.

#include "agent/tools/read_files/read_files_receipt_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/core/arguments/tool_input.h"

namespace quorvex::tools {
namespace {

// The lines of a result given as JSON, read as the receipt reads them.
std::vector<RoundSummaryItem> inspect_lines_of(const Json& result) {
  return inspect_receipt_lines(read_tool_input_or_empty<InspectReceiptResult>(result));
}

TEST(ReadFilesRoundSummaryItems, InspectLines) {
  const Json inspect = {{"inspectSeats", Json::array({{{"path", "z.ts"}, {"status", " complete "}},
                                                      {{"path", "\\a.ts"}, {"status", "complete"}},
                                                      {{"path", "/z.ts"}, {"status", "complete"}},
                                                      {{"path", "p.ts"}, {"status", "partial"}}})}};
  const auto read = inspect_lines_of(inspect);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(std::get<summary::ReadIntoCurrentVersions>(read[0]).paths,
            (std::vector<std::string>{"/a.ts", "/z.ts"}));
}

TEST(ReadFilesReceiptLines, InspectLinesOfCompleteSeats) {
  const Json result = {{"inspectSeats",
                        {Json{{"path", "src/z.ts"}, {"status", " complete "}},
                         Json{{"path", "\\src\\a.ts"}, {"status", "complete"}},
                         Json{{"path", "src/a.ts"}, {"status", "complete"}}, Json{{"path", " "}, {"status", "complete"}},
                         Json{{"path", "src/p.ts"}, {"status", "partial"}}}}};
  EXPECT_EQ(inspect_lines_of(result),
            (std::vector<RoundSummaryItem>{summary::ReadIntoCurrentVersions{{"/src/a.ts", "/src/z.ts"}}}));
  const Json partial_only = {{"inspectSeats", {Json{{"path", "a"}, {"status", "partial"}}}}};
  EXPECT_EQ(inspect_lines_of(partial_only), std::vector<RoundSummaryItem>{summary::NothingToReport{}});
  EXPECT_EQ(inspect_lines_of(Json::object()), std::vector<RoundSummaryItem>{summary::NothingToReport{}});
}

}  // namespace
}  // namespace quorvex::tools
