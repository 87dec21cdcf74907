#include "agent/side_calls/verification_receipt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/record_json.h"

namespace quorvex::gates {
namespace {

tools::ProjectCheckCommand build_of_node() { return tools::ProjectCheckCommand{"node", "/w", ".", "npm run build", "npm run build"}; }
tools::ProjectCheckCommand preview_of_vite() {
  return tools::ProjectCheckCommand{"vite", "/w/app", "app", "npm run preview", "vite preview"};
}

// The list a turn receipt carries: the build check's receipt, then the render check's, each as its own
// record writes it; a check that left none is not listed.
TEST(VerificationReceipt, TheListHoldsEachCheckThatLeftAReceiptInTheOrderTheyRan) {
  const BuildCheckReceipt built = unrun_build_check_receipt(build_of_node(), "spawn failed");
  const RenderCheckReceipt rendered = short_render_check_receipt(preview_of_vite(), "spawn_failed", "no npm");
  struct Case {
    const char* name;
    VerificationReceipts checked;
    Json listed;
  };
  const std::vector<Case> cases = {
      {"none", {}, Json::array()},
      {"a build", {built, std::nullopt}, Json::array({records::to_json_value(built)})},
      {"a render", {std::nullopt, rendered}, Json::array({records::to_json_value(rendered)})},
      {"both", {built, rendered}, Json::array({records::to_json_value(built), records::to_json_value(rendered)})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(records::to_json_value(verification_receipt_list(c.checked)), c.listed) << c.name;
    EXPECT_EQ(Json::parse(records::write_json_text(verification_receipt_list(c.checked)).value()), c.listed) << c.name;
  }
}

// Read back, a receipt is the record its kind word names; one of neither shape is no receipt.
TEST(VerificationReceipt, IsReadAsTheRecordItsKindNames) {
  const BuildCheckReceipt built = unrun_build_check_receipt(build_of_node(), "spawn failed");
  const RenderCheckReceipt rendered = short_render_check_receipt(preview_of_vite(), "spawn_failed", "no npm");
  const auto read = records::read_from_value<std::vector<VerificationReceipt>>(
      Json::array({records::to_json_value(rendered), records::to_json_value(built)}));
  ASSERT_TRUE(read.ok()) << read.error();
  ASSERT_EQ(read->size(), 2u);
  EXPECT_TRUE(std::holds_alternative<RenderCheckReceipt>((*read)[0]));
  EXPECT_TRUE(std::holds_alternative<BuildCheckReceipt>((*read)[1]));
  EXPECT_EQ(records::to_json_value((*read)[1]), records::to_json_value(built));

  Json renamed = records::to_json_value(built);
  renamed["kind"] = "automatic_render_check";
  for (const Json& other : {Json{{"kind", "lint"}, {"status", "failed"}}, renamed, Json("passed")}) {
    EXPECT_FALSE(records::read_from_value<VerificationReceipt>(other).ok()) << other.dump();
  }
}

}  // namespace
}  // namespace quorvex::gates
