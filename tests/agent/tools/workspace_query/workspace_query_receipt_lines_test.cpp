// The receipt line of a workspace query result.

#include "agent/tools/workspace_query/workspace_query_receipt_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/json_text_lists.h"

namespace quorvex::tools {
namespace {

TEST(WorkspaceQueryReceiptLines, QueryReceiptPathsAreTheTrimmedTexts) {
  EXPECT_EQ(query_receipt_paths(tool_result_from_json({{"paths", {" src/a.ts ", 3, "", "src/b.ts", Json::object()}}})),
            (std::vector<std::string>{"src/a.ts", "src/b.ts"}));
  EXPECT_TRUE(query_receipt_paths(tool_result_from_json({{"paths", "src/a.ts"}})).empty());
  EXPECT_TRUE(query_receipt_paths(tool_result_from_json(Json::object())).empty());
  EXPECT_TRUE(records::collect_trimmed_json_strings(Json("a")).empty());
}

}  // namespace
}  // namespace quorvex::tools
