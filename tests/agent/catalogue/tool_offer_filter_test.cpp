#include "agent/catalogue/tool_offer_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::tools {
namespace {

using Texts = std::vector<std::string>;
using records::stored::McpServerPayload;

const Texts kConditional = {"mcp_call",
                            "browser_nav",
                            "browser_view",
                            "browser_interact",
                            "browser_webmcp",
                            "browser_inspect_page",
                            "terminal_run",
                            "terminal_stop",
                            "terminal_send",
                            "research_web",
                            "research_codebase",
                            "workspace_query",
                            "workspace_read_files",
                            "files_create_new",
                            "files_make_edits",
                            "user_ask_question",
                            "user_snippets_stash",
                            "user_snippets_search",
                            "glimmerod_analyze",
                            "user_explain_with_whiteboard"};

Texts offered(const ToolOfferSettings& settings, const ToolOfferFlags& flags) {
  Texts out;
  for (const std::string& name : kConditional) {
    if (tool_offered(name, settings, flags)) out.push_back(name);
  }
  return out;
}

ToolOfferSettings everything_on(std::string runtime) {
  return {true, true, true, std::move(runtime), true, true, true, true, true};
}

TEST(ToolOfferFilter, AllGatesOffOffersOnlyTheQuestion) {
  EXPECT_EQ(offered({}, {}), (Texts{"user_ask_question"}));
  EXPECT_FALSE(tool_offered("skill_use", everything_on("local"), {false, true, true, true, true, true}));
  EXPECT_FALSE(tool_offered("Workspace_query", everything_on("local"), {}));
}

TEST(ToolOfferFilter, EverythingOnOffersEverything) {
  EXPECT_EQ(offered(everything_on(" desktop "), {false, true, true, true, true, true}), kConditional);
}

TEST(ToolOfferFilter, RestrictedTurnsWithholdTheirTools) {
  EXPECT_EQ(offered(everything_on("local"), {true, true, true, true, true, true}),
            (Texts{"browser_nav", "browser_view", "browser_interact", "browser_webmcp",
                   "browser_inspect_page", "terminal_run", "terminal_stop", "terminal_send",
                   "workspace_query", "workspace_read_files", "files_create_new", "files_make_edits"}));
}

TEST(ToolOfferFilter, RuntimeAndReadiness) {
  const ToolOfferFlags none{};
  struct Case {
    std::string runtime;
    bool terminal, snippets;
  };
  for (const Case& c : std::vector<Case>{{"local", true, true},
                                         {" desktop\t", true, true},
                                         {"Desktop", true, false},
                                         {"browser", false, false},
                                         {"kestrevo", false, false},
                                         {"", true, false}}) {
    const ToolOfferSettings settings = everything_on(c.runtime);
    EXPECT_EQ(tool_offered("terminal_run", settings, none), c.terminal) << c.runtime;
    EXPECT_EQ(tool_offered("user_snippets_stash", settings, none), c.snippets) << c.runtime;
    EXPECT_EQ(tool_offered("glimmerod_analyze", settings, none), c.snippets) << c.runtime;
  }
  // The browser tools need the browser running, but for the page inspection.
  const ToolOfferSettings on = everything_on("local");
  EXPECT_EQ(offered(on, none),
            (Texts{"mcp_call", "browser_inspect_page", "terminal_run", "research_web", "research_codebase",
                   "workspace_query", "workspace_read_files", "files_create_new", "user_ask_question",
                   "user_snippets_stash", "user_snippets_search", "glimmerod_analyze",
                   "user_explain_with_whiteboard"}));
  ToolOfferFlags browser{};
  browser.browser_ready = true;
  EXPECT_TRUE(tool_offered("browser_nav", on, browser));
  EXPECT_FALSE(tool_offered("browser_webmcp", on, browser));
  ToolOfferSettings no_house = on;
  no_house.house_browser = false;
  EXPECT_FALSE(tool_offered("browser_inspect_page", no_house, browser));
}

TEST(ToolOfferFilter, SmallListHelpers) {
  EXPECT_TRUE(keep_unlisted(std::nullopt, {"a"}));
  EXPECT_TRUE(keep_unlisted(std::string("b"), {"a"}));
  EXPECT_FALSE(keep_unlisted(std::string("a"), {"a"}));
  EXPECT_TRUE(keep_unlisted(std::string("a"), {}));
}

}  // namespace
}  // namespace quorvex::tools
