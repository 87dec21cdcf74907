#include "agent/turn/turn_world_mint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "brain/turn_upsert.h"
#include "lanes/folder_bindings.h"
#include "paths/brain_paths.h"
#include "testing/brain_turn_fixture.h"
#include "testing/file_text.h"
#include "testing/temp_data_home.h"
#include "agent/turn/world/tool_preferences.h"
#include "records/loose_readers.h"
#include "workspace/ai_file_policy.h"

namespace quorvex::turn {
namespace {

namespace fs = std::filesystem;
using records::stored::McpServerOrigin;

using testing::write_text;

records::WakeToolPrefs read_prefs(const Json& value) { return records::read_loose_record<records::WakeToolPrefs>(value); }

std::vector<std::string> ids_of(const std::vector<records::stored::McpServerPayload>& servers) {
  std::vector<std::string> ids;
  for (const auto& server : servers) ids.push_back(server.id);
  return ids;
}

class TurnWorldMintTest : public ::testing::Test {
 protected:
  TurnWorldMintTest() : lanes_({}, home_.app_paths()) {
    root_ = fs::canonical(home_.path()) / "projects" / "shop";
    fs::create_directories(root_);
  }

  TurnWorldSources sources() {
    TurnWorldSources out{home_.app_paths()};
    out.lanes = &lanes_;
    out.stores = &stores_;
    out.seating = &seating_;
    out.default_desktop_api_base = "https://analysis.example.test";
    return out;
  }
  TurnWorldRequest request(std::string turn_id = "turn-new") {
    TurnWorldRequest out;
    out.thread_id = "chat-1";
    out.turn_id = std::move(turn_id);
    out.workspace_root = " " + root_.string() + " ";
    out.user_text = "hello";
    return out;
  }
  fs::path brain_data() { return *paths::workspace_brain_data_dir(home_.app_paths(), root_); }
  void store_turn(const std::string& id, const std::string& status, const std::string& answer) {
    Json turn = testing::sample_tool_turn(1, 1);
    turn["id"] = id;
    turn["metadata"]["status"] = status;
    turn["rawEvents"].push_back({{"id", id + "-late"},
                                 {"type", "message"},
                                 {"role", " assistant "},
                                 {"content", "  " + answer + "  "}});
    turn["rawEvents"].push_back({{"id", id + "-thinking"},
                                 {"type", "message"},
                                 {"role", "assistant"},
                                 {"content", "thinking..."},
                                 {"metadata", {{"reasoning", true}}}});
    auto path = paths::workspace_history_db_path_for_root(home_.app_paths(), root_);
    ASSERT_TRUE(path.ok());
    auto store = stores_.open(*path);
    ASSERT_TRUE(store.ok()) << store.error();
    ASSERT_TRUE(brain::upsert_brain_turn(**store, "chat-1", turn).ok());
  }

  testing::TempDataHome home_;
  lanes::ChatLaneHost lanes_;
  brain::HistoryStores stores_;
  tools::HouseToolSeatingHost seating_;
  fs::path root_;
};

TEST_F(TurnWorldMintTest, InstructionFilesMemoriesAndFolder) {
  write_text(root_ / "Agents.MD", "\nFollow the house style.\n\n");
  write_text(root_ / "CLAUDE.md", "Prefer small commits.");
  write_text(root_ / "sub" / "agents.md", "not the folder's own");
  ASSERT_TRUE(lanes::bind_chat_to_folder(lanes_.lanes(), "chat-1", root_.string()).ok());
  write_text(brain_data() / "memories" / "user_memories.md", "- likes tabs\n");
  write_text(brain_data() / "memories" / "user_patterns.md", "- tests first\n");

  TurnWorld world = mint_turn_world(sources(), request());
  ASSERT_TRUE(world.opening_input);
  const TurnOpeningInput& input = *world.opening_input;
  EXPECT_EQ(input.appendix,
            "━━━ AGENTS.md ━━━\n\nFollow the house style.\n\n━━━ CLAUDE.md ━━━\n\nPrefer small commits.");
  EXPECT_EQ(input.project_nuance, "- likes tabs\n");
  EXPECT_EQ(input.work_patterns, "- tests first\n");
  EXPECT_EQ(input.folder_label, "shop");
  EXPECT_EQ(input.folder_path, root_.string());
  EXPECT_EQ(input.platform, "linux");
  EXPECT_EQ(input.mode, "desktop");
  EXPECT_TRUE(input.workspace_attached && input.browser_yolo);
  EXPECT_EQ(input.user_content, "hello");
  EXPECT_EQ(input.history_token_budget, 96000u);
}

TEST_F(TurnWorldMintTest, HiddenBlankAndLinkedInstructionFilesGiveNoBlock) {
  struct Case {
    const char* name;
    std::string agents;  // "" writes no file
    std::string policy;  // "" writes no policy
    bool link = false;   // AGENTS.md is a link to a file outside the folder
    std::string appendix;
  };
  const std::vector<Case> cases = {
      {"policy hides agents.md", "secret rules", R"({"hiddenPaths":["agents.md"]})", false,
       "━━━ CLAUDE.md ━━━\n\nc"},
      {"only blank lines", "\n  \n\t\n", "", false, "━━━ CLAUDE.md ━━━\n\nc"},
      {"a link is not the folder's own file", "", "", true, "━━━ CLAUDE.md ━━━\n\nc"},
      {"both", "a", "", false, "━━━ AGENTS.md ━━━\n\na\n\n━━━ CLAUDE.md ━━━\n\nc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_);
    fs::create_directories(root_);
    fs::remove(brain_data() / "ai-file-policy.json");
    write_text(root_ / "claude.md", "c");
    if (!c.agents.empty()) write_text(root_ / "AGENTS.md", c.agents);
    if (!c.policy.empty()) write_text(brain_data() / "ai-file-policy.json", c.policy);
    if (c.link) {
      write_text(home_.path() / "outside.md", "outside the workspace");
      fs::create_symlink(home_.path() / "outside.md", root_ / "AGENTS.md");
    }
    auto input = collect_instruction_files_and_memories(sources(), "chat-1", root_.string(), false, "", "x",
                                                        std::nullopt, std::nullopt);
    EXPECT_EQ(input.appendix, c.appendix);
  }
}

TEST_F(TurnWorldMintTest, UserMessageWithItsAttachmentLineAndImages) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<Json> images;
    std::optional<std::string> model_content;
    std::string content;
    std::vector<std::string> images_seen;
  };
  const Json attached = Json::array({Json{{"url", "data:image/png;base64,AAAA"}, {"name", " shot.png "}},
                                     Json("https://img.example/b.png"), Json{{"src", ""}},
                                     Json{{"dataUrl", "data:image/jpeg;base64,BBBB"}}});
  const std::vector<Case> cases = {
      {"named and numbered images", "  fix the header  ", attached, std::nullopt,
       "fix the header\n\nUser has attached images: [shot.png], [image-2], [image-4]",
       {"data:image/png;base64,AAAA", "https://img.example/b.png", "data:image/jpeg;base64,BBBB"}},
      {"one image and an override", "typed", Json::array({"https://img.example/a.png"}), std::string(" sent "),
       "sent\n\nUser has attached image: [image-1]", {"https://img.example/a.png"}},
      {"images that are not a list", "hi", Json{{"url", "https://img.example/a.png"}}, std::nullopt, "hi", {}},
      {"an image alone", "", Json::array({"https://img.example/a.png"}), std::string("  "),
       "User has attached image: [image-1]", {"https://img.example/a.png"}},
      {"no images", "  hi  ", std::nullopt, std::nullopt, "hi", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TurnWorldRequest given = request();
    given.user_text = c.text;
    given.images = c.images;
    given.model_content = c.model_content;
    TurnWorld world = mint_turn_world(sources(), given);
    ASSERT_TRUE(world.opening_input);
    EXPECT_EQ(world.opening_input->user_content, c.content);
    EXPECT_EQ(world.opening_input->user_images, c.images_seen);
  }
}

TEST_F(TurnWorldMintTest, ABrokenPolicyKeepsTheLastReadableOneAndSaysWhy) {
  write_text(root_ / "AGENTS.md", "agents rules");
  write_text(root_ / "CLAUDE.md", "claude rules");
  const fs::path policy = brain_data() / "ai-file-policy.json";
  workspace::AiFilePolicyMemory policies;
  TurnWorldSources with_memory = sources();
  with_memory.policies = &policies;
  const auto appendix = [&](const TurnWorldSources& from) {
    return collect_instruction_files_and_memories(from, "chat-1", root_.string(), false, "", "x", std::nullopt,
                                                  std::nullopt)
        .appendix;
  };

  write_text(policy, R"({"hiddenPaths":["claude.md"]})");
  EXPECT_EQ(appendix(with_memory), "━━━ AGENTS.md ━━━\n\nagents rules");

  write_text(policy, "{\"hiddenPaths\": [");
  const std::string kept = appendix(with_memory);
  EXPECT_TRUE(kept.starts_with("━━━ AGENTS.md ━━━\n\nagents rules\n\nThe AI file policy of this workspace could "
                               "not be read ("))
      << kept;
  EXPECT_TRUE(kept.ends_with("); the paths its last readable version hid stay hidden.")) << kept;

  // With no readable policy known, everything stays hidden, and the turn still says why.
  const std::string hidden = appendix(sources());
  EXPECT_TRUE(hidden.starts_with("The AI file policy of this workspace could not be read (")) << hidden;
  EXPECT_TRUE(hidden.ends_with("every path of the workspace stays hidden from the agents until it is mended."))
      << hidden;
}

TEST_F(TurnWorldMintTest, NoFolderLeavesFolderFieldsEmpty) {
  TurnWorldRequest given = request();
  given.workspace_root = "   ";
  given.model_content = "override";
  TurnWorld world = mint_turn_world(sources(), given);
  ASSERT_TRUE(world.opening_input);
  EXPECT_EQ(world.opening_input->folder_path, "");
  EXPECT_EQ(world.opening_input->appendix, "");
  EXPECT_FALSE(world.opening_input->workspace_attached);
  EXPECT_EQ(world.opening_input->user_content, "override");
}

TEST_F(TurnWorldMintTest, PreviousTurnOfARecordedThread) {
  store_turn("A", "completed", "answer A");
  store_turn("B", "completed", "answer B");
  store_turn("C", "completed", "answer C");
  struct Case {
    std::string turn_id;
    std::string answer;
  };
  for (const auto& c : std::vector<Case>{{"C", "answer B"}, {"D", "answer C"}, {"A", ""}}) {
    SCOPED_TRACE(c.turn_id);
    TurnWorld world = mint_turn_world(sources(), request(c.turn_id));
    EXPECT_EQ(world.previous_answer_text, c.answer);
    EXPECT_FALSE(world.previous_turn_failed);
  }
  store_turn("B", "cancelled", "answer B");
  TurnWorld world = mint_turn_world(sources(), request("C"));
  EXPECT_TRUE(world.previous_turn_failed);
  EXPECT_EQ(world.previous_answer_text, "");

  TurnWorldRequest driven = request("D");
  driven.driver = records::TurnDriver::kOrchestrator;
  EXPECT_EQ(mint_turn_world(sources(), driven).previous_answer_text, "");
}

TEST_F(TurnWorldMintTest, SettingsPreferencesAndCredentials) {
  TurnWorldRequest given = request();
  records::HostTurnLlmOverlay llm;
  llm.provider = "  OpenRouter ";
  llm.api_key = "k";
  llm.model = "m";
  given.llm = llm;
  given.coding_slot = "B";
  given.wake_tool_prefs = read_prefs(
      Json{{"houseBrowser", "no"},
           {"house_snippets", false},
           {"hasOpenRouterKey", false},
           {"reriredaAuth", {{"id_token", "tok"}, {"desktopApiBase", "https://svc.test//"}}}});
  TurnWorld world = mint_turn_world(sources(), given);
  EXPECT_TRUE(world.tool_preferences.browser);  // a string keeps the default
  EXPECT_FALSE(world.tool_preferences.snippets);
  EXPECT_TRUE(world.tool_preferences.open_router_key);  // raised by the OpenRouter key
  EXPECT_EQ(world.provider, "  OpenRouter ");
  EXPECT_EQ(world.id_token, "tok");
  EXPECT_EQ(world.desktop_api_base, "https://svc.test");
  EXPECT_EQ(world.coding_slot, "b");
  EXPECT_EQ(world.wire_cap, 256000u);
  // The first turn's house switches became the app's seating.
  {
    auto seated = seating_.seating.lock_or_fatal();
    ASSERT_TRUE(seated->has_value());
    EXPECT_FALSE((*seated)->snippets);
  }

  given.llm.reset();
  given.wake_tool_prefs = read_prefs(Json{{"rerireda_auth", {{"desktop_api_base", "/"}}}});
  world = mint_turn_world(sources(), given);
  EXPECT_EQ(world.desktop_api_base, "https://analysis.example.test");
  EXPECT_EQ(world.provider, "openrouter");
  EXPECT_FALSE(world.tool_preferences.open_router_key);
}

TEST_F(TurnWorldMintTest, OnlyTheWindowsOwnSettingsNameMcpProcesses) {
  const records::WakeToolPrefs preferences = read_prefs(Json{
      {"mcpServers", Json::array({Json{{"id", "local-tool"}, {"command", "/bin/echo"}, {"args", {"hi"}}},
                                  Json{{"id", "env-only"}, {"env", {{"TOKEN", "x"}}}},
                                  Json{{"id", "remote-http"}, {"url", "http://127.0.0.1:9/mcp"}},
                                  Json{{"id", "  "}, {"url", "http://x"}}, Json("junk")})}});
  EXPECT_EQ(ids_of(turn_mcp_servers(preferences, McpServerOrigin::kLocalWindow)),
            (std::vector<std::string>{"local-tool", "env-only", "remote-http"}));
  EXPECT_EQ(ids_of(turn_mcp_servers(preferences, McpServerOrigin::kRemoteGateway)),
            (std::vector<std::string>{"remote-http"}));

  TurnWorldRequest given = request();
  given.wake_tool_prefs = preferences;  // the origin defaults to a remote one
  EXPECT_EQ(ids_of(mint_turn_world(sources(), given).mcp_servers), (std::vector<std::string>{"remote-http"}));
  given.origin = McpServerOrigin::kLocalWindow;
  EXPECT_EQ(mint_turn_world(sources(), given).mcp_servers.size(), 3u);
}

TEST(TurnIds, MintedIds) {
  const std::string id = mint_turn_id();
  EXPECT_TRUE(id.starts_with("turn_"));
  EXPECT_EQ(id.size(), 5u + 36u);
  EXPECT_NE(id, mint_turn_id());
  EXPECT_EQ(mint_assistant_live_id("given", "t1", 3), "t1:wake:3:assistant");
  EXPECT_EQ(mint_assistant_live_id("  ", "t1", 1), "assistant_t1");
  EXPECT_EQ(mint_assistant_live_id(" a1 ", "t1", 0), "a1");
}

TEST(ToolPreferencesRead, CamelThenSnakeAndDefaults) {
  ToolPreferences none = tool_preferences_of(read_prefs(Json::array()));
  EXPECT_TRUE(none.whiteboard && none.snippets && none.browser);
  EXPECT_FALSE(none.open_router_key || none.quality_gate_enabled);
  ToolPreferences read = tool_preferences_of(
      read_prefs(Json{{"house_whiteboard", false}, {"qualityGateEnabled", true}, {"houseBrowser", false}}));
  EXPECT_FALSE(read.whiteboard);
  EXPECT_FALSE(read.browser);
  EXPECT_TRUE(read.quality_gate_enabled);
  ToolPreferences mistyped = tool_preferences_of(
      read_prefs(Json{{"houseSnippets", "no"}, {"house_snippets", false}, {"hasOpenRouterKey", 1}}));
  EXPECT_FALSE(mistyped.snippets);
  EXPECT_FALSE(mistyped.open_router_key);
  EXPECT_EQ(rerireda_id_token(read_prefs(Json{{"reriredaAuth", "x"}})), "");
  EXPECT_EQ(rerireda_id_token(read_prefs(Json{{"reriredaAuth", {{"idToken", 1}, {"id_token", "t"}}}})), "t");
  EXPECT_EQ(rerireda_id_token(read_prefs(Json{{"reriredaAuth", 5}, {"rerireda_auth", {{"idToken", "t"}}}})), "")
      << "the first present member counts, even when it is no object";
  EXPECT_EQ(rerireda_desktop_api_base(read_prefs(Json{{"rerireda_auth", {{"desktop_api_base", "https://a/"}}}})),
            "https://a/");
}

TEST(WakeToolPrefsMcpServers, SearchesSpellingsAndSkipsBadEntries) {
  const Json list = Json::array({Json{{"id", "a"}}, Json{{"id", "b"}, {"tools", nullptr}}, Json{{"id", " \t"}}, 5,
                                 Json{{"id", "c"}}, Json{{"id", "a"}}});
  struct Case {
    Json preferences;
    std::vector<std::string> ids;
  } cases[] = {
      {Json{{"mcpServers", list}}, {"a", "c", "a"}},
      {Json{{"mcp_servers", list}}, {"a", "c", "a"}},
      // A present key of the wrong kind is not replaced by the other spelling.
      {Json{{"mcpServers", Json::object()}, {"mcp_servers", list}}, {}},
      {Json{{"mcpServers", nullptr}, {"mcp_servers", list}}, {}},
      {Json{{"houseBrowser", false}, {"mcp_servers", Json::array({Json{{"id", "x"}}})}}, {"x"}},
      {Json::object(), {}},
      {Json::array({Json{{"mcpServers", list}}}), {}},
      {nullptr, {}},
  };
  for (const auto& c : cases) {
    const records::WakeToolPrefs preferences = read_prefs(c.preferences);
    const std::vector<records::stored::McpServerPayload>& servers = records::wake_mcp_servers(preferences);
    EXPECT_EQ(ids_of(servers), c.ids) << c.preferences.dump();
    for (const auto& server : servers) EXPECT_EQ(server.origin, McpServerOrigin::kRemoteGateway);
  }
  // The turn marks the servers it takes with its own origin.
  for (const auto& server : turn_mcp_servers(read_prefs(cases[0].preferences), McpServerOrigin::kLocalWindow)) {
    EXPECT_EQ(server.origin, McpServerOrigin::kLocalWindow);
  }
}

TEST(WakeToolPrefsMcpServers, AServerKeepsWhatItNames) {
  const records::WakeToolPrefs preferences = read_prefs(
      Json{{"mcpServers", Json::array({Json{{"id", "local"},
                                            {"command", "/bin/echo"},
                                            {"args", {"hi"}},
                                            {"env", {{"TOKEN", "x"}}},
                                            {"tools", {{{"name", "t"}, {"description", "d"}}}}}})}});
  const auto servers = turn_mcp_servers(preferences, McpServerOrigin::kLocalWindow);
  ASSERT_EQ(servers.size(), 1u);
  EXPECT_EQ(servers[0].command, std::string("/bin/echo"));
  EXPECT_EQ(servers[0].args, (std::vector<std::string>{"hi"}));
  ASSERT_TRUE(servers[0].env.has_value());
  EXPECT_EQ(servers[0].env->at("TOKEN"), Json("x"));
  ASSERT_EQ(servers[0].tools.size(), 1u);
  EXPECT_EQ(servers[0].tools[0].name, "t");
  EXPECT_EQ(servers[0].tools[0].description, "d");
}

}  // namespace
}  // namespace quorvex::turn
