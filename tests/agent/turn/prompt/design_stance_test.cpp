// The design-stance section and the design-system text.

#include "agent/turn/prompt/design_stance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::turn {
namespace {

TEST(DesignStance, RendersTheExpectationAndTheChecklist) {
  const std::string_view stance = design_stance_text();
  EXPECT_EQ(stance.size(), 2442u);  // 2444 bytes stored, the final CR LF trimmed
  EXPECT_TRUE(stance.starts_with("# Design Stance\r\n\r\nBefore any mutation that touches the UI"));
  EXPECT_TRUE(stance.ends_with("you're performing the question, not holding it."));
  EXPECT_NE(stance.find("\r\n\r\n### 5. The word test\r\n\r\nRead every word"), std::string_view::npos);

  struct Case {
    const char* name;
    std::string expects;
    std::string ui_work;
    std::string text;
  };
  const std::string with_stance = "\n\n---\n\n" + std::string(stance);
  const std::vector<Case> cases = {
      {"blank expectation, no UI work", "  \n", "not_applicable", "User expects: (none)"},
      {"existing UI", " a working login ", "existing", "User expects: a working login" + with_stance},
      {"new UI", "x", "new", "User expects: x" + with_stance},
      {"both", "", "both", "User expects: (none)" + with_stance},
  };
  for (const Case& c : cases) {
    records::MiseArguments answer;
    answer.user_expects = c.expects;
    answer.ui_work = c.ui_work;
    EXPECT_EQ(render_design_stance(answer), c.text) << c.name;
  }
}

TEST(DesignStance, DesignSystemText) {
  EXPECT_EQ(compose_design_system_text(" \n", "  tokens: 4px grid \n"),
            "# Design system\n\ntokens: 4px grid\n");
  EXPECT_EQ(compose_design_system_text(" # Brand ", " tokens "), "# Brand\n\n---\n\ntokens");
  EXPECT_EQ(compose_design_system_text("", ""), "# Design system\n\n\n");
}

}  // namespace
}  // namespace quorvex::turn
