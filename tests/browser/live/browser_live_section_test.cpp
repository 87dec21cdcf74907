// The live browser section's text: steps marked once with a check, blank steps left out, the page
// text trimmed, and no steps block for a chat without steps.
#include "browser/live/browser_live_section.h"

#include <gtest/gtest.h>

namespace quorvex::browser {
namespace {

TEST(BrowserLiveSection, StepsAreMarkedOnceAndThePageTextTrimmed) {
  EXPECT_EQ(render_browser_live_section({"  Inspected https://a.test/ ", "✓Clicked e2", "   "}, "\n URL: x \n"),
            "━━━ BROWSER TOOLS: LIVE VIA CDP ━━━\n"
            "Last steps:\n"
            "✓ Inspected https://a.test/\n"
            "✓Clicked e2\n"
            "\n"
            "URL: x\n"
            "━━━ END BROWSER TOOLS ━━━");
  EXPECT_EQ(render_browser_live_section({}, "page"),
            "━━━ BROWSER TOOLS: LIVE VIA CDP ━━━\npage\n━━━ END BROWSER TOOLS ━━━");
  EXPECT_EQ(render_browser_live_section({}, "  "), "━━━ BROWSER TOOLS: LIVE VIA CDP ━━━\n\n━━━ END BROWSER TOOLS ━━━");
}

}  // namespace
}  // namespace quorvex::browser
