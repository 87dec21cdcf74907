#include "agent/turn/rounds/turn_preparation.h"

#include <gtest/gtest.h>

#include "agent/catalogue/provider_tools.h"
#include "agent/core/house_tool_seating_host.h"
#include "agent/current_versions/deposit_stored_form.h"
#include "agent/turn/prompt/wire_cap.h"
#include "lanes/chat_lane_state.h"

namespace quorvex::turn {
namespace {

using Names = std::vector<std::string>;

TurnFlagWord flag_word(std::initializer_list<TurnFlag> set) {
  TurnFlagWord flags;
  for (TurnFlag flag : set) flags.set(flag, true);
  return flags;
}

ToolPreferences desktop_preferences(bool snippets) {
  ToolPreferences preferences;
  preferences.surface = "desktop";
  preferences.whiteboard = true;
  preferences.snippets = snippets;
  preferences.browser = false;
  return preferences;
}

TEST(OfferedToolCatalogue, OffersByTheTurnsGatesAndFlags) {
  TurnToolGates bound;
  bound.workspace_bound = true;
  TurnToolGates everything = bound;
  everything.mcp_servers_available = everything.web_research_available = everything.analysis_available =
      everything.browser_available = true;
  struct Case {
    const char* name;
    ToolPreferences preferences;
    TurnToolGates gates;
    TurnFlagWord flags;
    Names offered;
  };
  const std::vector<Case> cases = {
      {"plain window turn", desktop_preferences(false), bound, {},
       {"workspace_read_files", "workspace_query", "terminal_run", "research_codebase", "files_create_new",
        "user_ask_question"}},
      {"snippets on", desktop_preferences(true), bound, {},
       {"workspace_read_files", "workspace_query", "terminal_run", "research_codebase", "files_create_new",
        "user_ask_question", "user_snippets_stash", "user_snippets_search"}},
      {"budget exhausted", desktop_preferences(true), everything,
       flag_word({TurnFlag::kBudgetExhausted, TurnFlag::kSeatedVersions}), {}},
      {"Roduzazed turn with a live terminal and seated versions", desktop_preferences(true), bound,
       flag_word({TurnFlag::kOrchestratorDrives, TurnFlag::kTerminalLive, TurnFlag::kSeatedVersions}),
       {"terminal_run", "files_create_new", "workspace_read_files", "workspace_query", "terminal_stop",
        "files_make_edits"}},
      {"unbound turn", desktop_preferences(false), {}, flag_word({TurnFlag::kTerminalLive}), {"user_ask_question"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(offered_tool_names(c.preferences, c.gates, c.flags), c.offered) << c.name;
  }
}

TEST(OfferedToolCatalogue, RoduzazedTurnKeepsRegistryOrderWithoutTheFrontTools) {
  ToolPreferences browser_surface = desktop_preferences(false);
  browser_surface.surface = " browser ";
  browser_surface.browser = true;
  TurnToolGates gates;
  gates.browser_available = true;
  gates.web_research_available = true;
  EXPECT_EQ(offered_tool_names(browser_surface, gates, flag_word({TurnFlag::kOrchestratorDrives, TurnFlag::kBrowserTab})),
            (Names{"browser_inspect_page", "browser_interact", "browser_view", "browser_nav"}));
}

TEST(TurnFlagWord, TerminalSessionStatesSetTheirBytes) {
  struct Case {
    const char* status;
    bool live;
    bool blocked;
  };
  for (const Case& c : std::vector<Case>{{"blocked_for_input", true, true},
                                         {"running", true, false},
                                         {"ready_background", true, false},
                                         {"completed", false, false},
                                         {"failed", false, false}}) {
    TurnFlagWord flags;
    set_terminal_flags(flags, {{"s1", c.status, "npm run dev", ""}});
    EXPECT_EQ(flags.is_set(TurnFlag::kTerminalLive), c.live) << c.status;
    EXPECT_EQ(flags.is_set(TurnFlag::kTerminalBlocked), c.blocked) << c.status;
  }
}

class TurnPreparation : public ::testing::Test {
 protected:
  void bind(const std::string& chat, const std::string& folder) {
    auto bindings = lanes.bindings.lock();
    (**bindings)[chat] = records::ChatBinding{chat, {folder, true}, {}};
  }
  TurnWorld world_for(const std::string& chat) {
    TurnWorld world;
    world.thread_id = chat;
    world.opening_input = TurnOpeningInput{};
    return world;
  }
  TurnPreparationHost host() {
    TurnPreparationHost host;
    host.lanes = &lanes;
    host.seating = &seating;
    host.analysis_mcp_host = "mcp.glimmerod.example";
    return host;
  }
  lanes::ChatLaneState lanes;
  tools::HouseToolSeatingHost seating;
};

TEST_F(TurnPreparation, BindsTheFolderAndFillsTheOpeningInput) {
  struct Case {
    const char* folder;  // none: unbound
    const char* label_before;
    bool bound;
    const char* path_after;
    const char* label_after;
  };
  const std::vector<Case> cases = {
      {"/work/app", "", true, "/work/app", "app"},
      {"/work/app/", "", true, "/work/app/", "app"},
      {"/work/app", "Mine", true, "/work/app", "Mine"},
      {"/", "", true, "/", ""},
      {"   ", "", false, "kept", ""},
      {nullptr, "", false, "kept", ""},
  };
  for (const Case& c : cases) {
    if (c.folder != nullptr) bind("chat-1", c.folder);
    TurnWorld world = world_for("chat-1");
    world.coding_slot = "b";
    world.opening_input->folder_path = "kept";
    world.opening_input->folder_label = c.label_before;
    TurnToolGates gates;
    prepare_turn_workspace(world, gates, host(), true, std::nullopt);
    EXPECT_EQ(gates.workspace_bound, c.bound) << c.folder;
    EXPECT_EQ(world.opening_input->workspace_attached, c.bound) << c.folder;
    EXPECT_EQ(world.opening_input->folder_path, c.path_after) << c.folder;
    EXPECT_EQ(world.opening_input->folder_label, c.label_after) << c.folder;
    EXPECT_EQ(world.opening_input->mode, "desktop");
    EXPECT_EQ(world.opening_input->coding_slot, "b");
    EXPECT_EQ(world.opening_input->driver, records::TurnDriver::kOrchestrator);
    EXPECT_EQ(world.tool_preferences.surface, "desktop");
    lanes.bindings.lock().value()->clear();
  }
}

TEST_F(TurnPreparation, TheSeatingWinsOverThePreferencesWhenSet) {
  TurnWorld world = world_for("chat-1");
  world.tool_preferences.whiteboard = world.tool_preferences.snippets = world.tool_preferences.browser = true;
  world.tool_preferences.open_router_key = true;
  TurnToolGates gates;
  prepare_turn_workspace(world, gates, host(), false, std::nullopt);
  EXPECT_TRUE(world.tool_preferences.snippets);
  EXPECT_TRUE(gates.browser_available);
  EXPECT_TRUE(gates.web_research_available);

  {
    auto guard = seating.seating.lock();
    **guard = tools::HouseToolSeating{false, true, false};
  }
  prepare_turn_workspace(world, gates, host(), false, std::nullopt);
  EXPECT_FALSE(world.tool_preferences.whiteboard);
  EXPECT_TRUE(world.tool_preferences.snippets);
  EXPECT_FALSE(world.tool_preferences.browser);
  EXPECT_FALSE(gates.browser_available);
}

TEST_F(TurnPreparation, GlimmerodServersLeaveTheMcpList) {
  const auto server = [](std::string id, std::optional<std::string> name, std::optional<std::string> url) {
    records::stored::McpServerPayload payload;
    payload.id = std::move(id);
    payload.name = std::move(name);
    payload.url = std::move(url);
    return payload;
  };
  TurnWorld world = world_for("chat-1");
  world.mcp_servers = {server("GlimmeRod", std::nullopt, std::nullopt),
                       server("x", "Glimmerod", std::nullopt),
                       server("y", std::nullopt, "https://MCP.Glimmerod.example/sse")};
  TurnToolGates gates;
  prepare_turn_workspace(world, gates, host(), false, std::nullopt);
  EXPECT_TRUE(world.mcp_servers.empty());
  EXPECT_TRUE(gates.analysis_available);
  EXPECT_FALSE(gates.mcp_servers_available);

  world.mcp_servers = {server("docs", "Docs", "https://docs.example/mcp")};
  prepare_turn_workspace(world, gates, host(), false, std::nullopt);
  EXPECT_FALSE(gates.analysis_available);  // nothing left to remove
  EXPECT_TRUE(gates.mcp_servers_available);
  EXPECT_FALSE(is_analysis_mcp_server(server("docs", std::nullopt, "https://docs.example"), "  "));
}

TEST_F(TurnPreparation, TheCatalogueFollowsTheBindingAndTheBudget) {
  bind("chat-1", "/work/app");
  TurnWorld world = world_for("chat-1");
  world.tool_preferences.snippets = false;
  world.tool_preferences.browser = false;
  TurnToolGates gates;
  TurnPreparationHost with_overlay = host();
  records::HostTurnLlmOverlay overlay;
  overlay.model = " m-2 ";
  overlay.endpoint = " http://127.0.0.1:9/v1 ";
  prepare_turn_workspace(world, gates, with_overlay, false, overlay);
  EXPECT_EQ(world.model, "m-2");
  EXPECT_EQ(world.provider, "openai_compatible");
  EXPECT_EQ(world.endpoint, "http://127.0.0.1:9/v1");
  overlay = records::HostTurnLlmOverlay{};
  overlay.model = "m-3";
  prepare_turn_tool_catalog(world, gates, overlay, false, with_overlay, "main", false, true);
  EXPECT_EQ(world.model, "m-3");
  EXPECT_EQ(world.endpoint, "http://127.0.0.1:9/v1") << "a field the overlay leaves blank stays";
  EXPECT_EQ(world.offered_tool_names,
            (Names{"workspace_read_files", "workspace_query", "terminal_run", "research_codebase", "files_create_new",
                   "files_make_edits", "user_ask_question"}));
  ASSERT_EQ(world.tool_schemas.size(), world.offered_tool_names.size());
  EXPECT_EQ(world.tool_schemas[0]["function"]["name"], "workspace_read_files");

  prepare_turn_tool_catalog(world, gates, std::nullopt, false, with_overlay, "main", true, true);
  EXPECT_TRUE(world.offered_tool_names.empty());
  EXPECT_TRUE(world.tool_schemas.empty());
}

// Each request's preparation offers what a list built afresh for its offer holds, and the wire cap counts it as
// it counts a fresh list, whether the list is the one kept from the request before or built again for another
// offer: the budget spent, new MCP servers, or a list the world was handed otherwise.
TEST_F(TurnPreparation, EachRequestOffersTheToolListBuiltForItsOffer) {
  bind("chat-1", "/work/app");
  TurnWorld world = world_for("chat-1");
  world.tool_preferences.browser = false;
  TurnToolGates gates;
  prepare_turn_workspace(world, gates, host(), false, std::nullopt);
  const auto prepare = [&](bool budget_spent) {
    prepare_turn_tool_catalog(world, gates, std::nullopt, false, host(), "main", budget_spent, false);
  };
  const auto offers_a_fresh_list = [&](const char* step) {
    EXPECT_EQ(world.tool_schemas, tools::build_provider_tool_list(world.offered_tool_names, world.mcp_servers))
        << step;
    EXPECT_EQ(world_tool_schema_tokens(world), estimate_tool_schema_tokens(world.tool_schemas)) << step;
    EXPECT_EQ(estimate_world_wire_tokens(world.messages, world),
              estimate_wire_tokens(world.messages, world.tool_schemas))
        << step;
  };
  prepare(false);
  ASSERT_FALSE(world.tool_schemas.empty());
  offers_a_fresh_list("the first request");
  const std::vector<Json> first = world.tool_schemas;
  prepare(false);
  EXPECT_EQ(world.tool_schemas, first);
  offers_a_fresh_list("the same offer again");
  prepare(true);
  EXPECT_TRUE(world.tool_schemas.empty());
  offers_a_fresh_list("the budget spent");
  prepare(false);
  EXPECT_EQ(world.tool_schemas, first);
  offers_a_fresh_list("the budget's offer left");

  records::stored::McpServerPayload docs;
  docs.id = "docs";
  docs.name = "Docs";
  docs.url = "https://docs.example/mcp";
  docs.tools = {{"search", "Searches the docs."}};
  world.mcp_servers = {docs};
  prepare_turn_workspace(world, gates, host(), false, std::nullopt);
  prepare(false);
  ASSERT_NE(std::find(world.offered_tool_names.begin(), world.offered_tool_names.end(), "mcp_call"),
            world.offered_tool_names.end());
  offers_a_fresh_list("an MCP server added");
  world.mcp_servers[0].tools.push_back({"fetch", "Fetches a page."});
  prepare(false);
  offers_a_fresh_list("the server's tools changed");

  // A list changed after its preparation is counted as it stands.
  world.tool_schemas.pop_back();
  EXPECT_EQ(world_tool_schema_tokens(world), estimate_tool_schema_tokens(world.tool_schemas));
  EXPECT_LT(world_tool_schema_tokens(world), world.built_tool_list->tokens);
}

llm::ProviderChatMessage seating_tool_message(Json seats) {
  auto message = llm::new_tool_result_message("c1", "body");
  message.metadata = std::move(seats);
  return message;
}

TEST(SeatedVersions, ComeFromMessagesOrTheCurrentVersionsEntries) {
  TurnWorld world;
  const std::vector<llm::ProviderChatMessage> none;
  EXPECT_FALSE(has_seated_versions(world, none, std::nullopt));
  const auto read = [](const char* stored) { return tools::read_current_versions_deposit(Json::parse(stored)); };
  EXPECT_FALSE(has_seated_versions(world, none, read(R"({"entries":{"a":1}})")));
  EXPECT_FALSE(has_seated_versions(world, none, read(R"({"entries":[]})")));
  EXPECT_TRUE(has_seated_versions(world, none, read(R"({"entries":[{"path":"a"}]})")));
  EXPECT_TRUE(has_seated_versions(world, {seating_tool_message({{"src/a.ts", "v1"}})}, std::nullopt));
  world.messages.push_back(seating_tool_message({{"b.ts", "v2"}}));
  EXPECT_TRUE(has_seated_versions(world, none, std::nullopt));
}

TEST(SeatedVersions, ListsDistinctSortedPathsOfAWindowTurn) {
  const std::vector<llm::ProviderChatMessage> first = {seating_tool_message({{"src/b.ts", "1"}, {"src/a.ts", "1"}})};
  const std::vector<llm::ProviderChatMessage> second = {seating_tool_message({{"src/a.ts", "2"}, {"lib/c.h", "1"}})};
  EXPECT_EQ(collect_turn_seated_versions(false, {"ignored"}, first, second),
            (Names{"/lib/c.h", "/src/a.ts", "/src/b.ts"}));
  EXPECT_EQ(collect_turn_seated_versions(true, {"/x", "/a"}, first, second), (Names{"/x", "/a"}));
}

}  // namespace
}  // namespace quorvex::turn
