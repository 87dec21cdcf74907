// Reading the analysis service's reply and cleaning the overview.

#include "glimmerod/analyze_reply.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvex::glimmerod {
namespace {

struct ReplyCase {
  const char* name;
  std::string reply;
  std::string overview;
  std::optional<std::string> blueprint;
  std::optional<std::string> human;
};

TEST(GlimmerodReply, SplitsOverviewAndAddresses) {
  const std::vector<ReplyCase> cases = {
      {"rule and both labels",
       "  An app.\nIt has parts.\n---\nBlueprint zip: https://g.test/b.zip\nHuman HTML view: "
       "https://g.test/v\n",
       "An app.\nIt has parts.", "https://g.test/b.zip", "https://g.test/v"},
      {"labels in the other order",
       "Text\n\n---\nHuman HTML view: https://g.test/v\r\nBlueprint zip: https://g.test/b.zip\r\n", "Text",
       "https://g.test/b.zip", "https://g.test/v"},
      {"two spaces after the label", "Text\n---\nBlueprint zip:  https://g.test/b.zip",
       "Text\n---\nBlueprint zip:  https://g.test/b.zip", "https://g.test/b.zip", std::nullopt},
      {"no space after the label", "Text\nBlueprint zip:https://g.test/b.zip",
       "Text\nBlueprint zip:https://g.test/b.zip", "https://g.test/b.zip", std::nullopt},
      {"empty first label", "Blueprint zip:   \nText\nBlueprint zip: https://g.test/2.zip",
       "Blueprint zip:   \nText", "https://g.test/2.zip", std::nullopt},
      {"no rule", "Intro\nBlueprint zip: https://g.test/b.zip", "Intro", "https://g.test/b.zip",
       std::nullopt},
      {"last rule counts", "A\n---\nB\n---\nBlueprint zip: https://g.test/b.zip", "A\n---\nB",
       "https://g.test/b.zip", std::nullopt},
      {"label mid-line is no label", "see Blueprint zip: https://x", "see Blueprint zip: https://x",
       std::nullopt, std::nullopt},
      {"lower-case label", "blueprint zip: https://x", "blueprint zip: https://x", std::nullopt,
       std::nullopt},
      {"nothing", "", "", std::nullopt, std::nullopt},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const AnalyzeReply reply = split_glimmerod_reply(c.reply);
    EXPECT_EQ(reply.overview, c.overview);
    EXPECT_EQ(reply.blueprint_zip_url, c.blueprint);
    EXPECT_EQ(reply.human_view_url, c.human);
  }
}

TEST(GlimmerodReply, StripsTheDepositSection) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Para.\n---\n## Vantor deposit\nfiles...\n", "Para."},
      {"Para.  \n---\n\n## Vantor deposit\nfiles\n", "Para."},
      {"Para.\n\n## Vantor deposit\nx", "Para."},
      {"Para.\n---\n\n\n## Vantor deposit\nx", "Para.\n---"},
      {"## Vantor deposit\nfiles\n", "## Vantor deposit\nfiles\n"},
      {"Para.\n## Vantor deposit", "Para.\n## Vantor deposit"},
      {"Para. \n\n", "Para. \n\n"},
      {"A\n## Vantor deposit\nB\n## Vantor deposit\nC", "A"},
  };
  for (const auto& [text, stripped] : cases) EXPECT_EQ(strip_deposit_section(text), stripped) << text;
}

}  // namespace
}  // namespace quorvex::glimmerod
