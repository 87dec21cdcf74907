// The fragments of joined texts: blank or empty fragments are left out before the join.

#include "agent/tools/shared/change_summary/text_fragment_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::tools {
namespace {

using Texts = std::vector<std::string>;

TEST(TextFragmentLists, TrimmedTextsDropBlankFragments) {
  EXPECT_EQ(collect_trimmed_texts({" Header ", " \n\t\n"}), (Texts{"Header"}));
  EXPECT_EQ(collect_trimmed_texts({"a", "\u00a0b\u3000", "c\n"}), (Texts{"a", "b", "c"}));
  EXPECT_TRUE(collect_trimmed_texts({" ", "", "\n"}).empty());
}

TEST(TextFragmentLists, PresentTextsDropOnlyEmptyFragments) {
  EXPECT_EQ(collect_present_texts({" ", ""}), (Texts{" "}));
  EXPECT_EQ(collect_present_texts({"no_match", "src/a.ts"}), (Texts{"no_match", "src/a.ts"}));
  EXPECT_TRUE(collect_present_texts({"", ""}).empty());
}

TEST(TextFragmentLists, ChangeSummariesSkipItemsWithoutALine) {
  const std::vector<RoundSummaryItem> items{summary::Created{{"a.ts"}}, summary::Edited{},
                                            summary::TerminalSeatedPaths{{"b.ts"}},
                                            summary::ReadIntoCurrentVersions{{"c.ts", "d.ts"}}};
  EXPECT_EQ(collect_change_summaries(items, {"/b.ts"}),
            (Texts{"✓ Created: a.ts", "b.ts (In CURRENT VERSIONS above)", "✓ Read into CURRENT VERSIONS: c.ts, d.ts"}));
  EXPECT_TRUE(collect_change_summaries({}, {}).empty());
}

}  // namespace
}  // namespace quorvex::tools
