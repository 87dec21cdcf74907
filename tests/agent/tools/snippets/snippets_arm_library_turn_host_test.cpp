// The agent's snippet tools and the window's Snippets panel share one library: through the test
// host, a scripted model finds the snippet the user marked for the agent (never one kept from it),
// what it stashes shows in the panel, and the snippets an earlier version kept in a library of the
// agent's own are adopted into it once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "records/stash_snippet_input.h"
#include "snippets/snippet_store.h"
#include "snippets/snippets_db.h"
#include "testing/host_turn_fixture.h"

namespace quorvex::tools {
namespace {

namespace fs = std::filesystem;
using testing::answer_value;

std::vector<std::string> contents_of(const Json& list) {
  std::vector<std::string> contents;
  for (const Json& record : list) contents.push_back(record.value("content", std::string()));
  std::sort(contents.begin(), contents.end());
  return contents;
}

class SnippetLibraryTurn : public testing::HostTurnTest {};

TEST_F(SnippetLibraryTurn, TheAgentAndThePanelShareOneLibraryAndAnOlderAgentLibraryIsAdoptedOnce) {
  // The library an earlier version kept for the agent alone, beside the app's other data.
  const fs::path legacy_folder = app_paths().data;
  {
    auto old = snippets::open_snippets_db_in(legacy_folder);
    ASSERT_TRUE(old.ok()) << old.error();
    records::StashSnippetInput input;
    input.content = "Kept by the agent before: run the linter first.";
    ASSERT_TRUE(snippets::stash_snippet(*old, input, snippets::kCreatorAgent).ok());
  }

  answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-s"}, {"folder", folder_}}}}));
  answer_value(host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
  answer_value(host().call("vantor_stash_snippet",
                           Json{{"input", {{"content", "Use the blue theme tokens."}, {"agentVisible", true}}}}));
  answer_value(host().call("vantor_stash_snippet",
                           Json{{"input", {{"content", "The blue admin password hint."}, {"agentVisible", false}}}}));

  provider_.enqueue(testing::tool_calls_reply({{"call_find", "user_snippets_search", {{"query", "blue"}}}}));
  provider_.enqueue(testing::tool_calls_reply(
      {{"call_keep", "user_snippets_stash", {{"content", "Blue tokens live in theme.css."}, {"note", "found"}}}}));
  provider_.enqueue(testing::tool_calls_reply({{"call_old", "user_snippets_search", {{"query", "linter"}}}}));
  provider_.enqueue(testing::text_reply("Noted."));
  start("chat-s", "What do my snippets say about blue?");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");

  const auto requests = provider_.chat_requests();
  ASSERT_EQ(requests.size(), 4u);
  const std::string after_search = requests[1].body["messages"].dump();
  EXPECT_NE(after_search.find("Use the blue theme tokens."), std::string::npos) << after_search;
  EXPECT_EQ(after_search.find("admin password"), std::string::npos) << after_search;
  const std::string after_old = requests[3].body["messages"].dump();
  EXPECT_NE(after_old.find("run the linter first"), std::string::npos) << after_old;

  // The panel lists the user's, the agent's new one and the adopted one.
  const Json listed = answer_value(host().call("vantor_search_snippets", Json{{"query", ""}, {"limit", 50}}));
  EXPECT_EQ(contents_of(listed),
            (std::vector<std::string>{"Blue tokens live in theme.css.", "Kept by the agent before: run the linter first.",
                                      "The blue admin password hint.", "Use the blue theme tokens."}))
      << listed.dump();

  // Adopted once: the old file was set aside, so a snippet deleted from the panel does not come back.
  EXPECT_FALSE(fs::exists(legacy_folder / snippets::kSnippetsDbFileName));
  for (const Json& record : listed) {
    if (record.value("content", std::string()).starts_with("Kept by the agent before")) {
      answer_value(host().call("vantor_set_snippet_archived", Json{{"id", record["id"]}, {"archived", true}}));
    }
  }
  EXPECT_EQ(contents_of(answer_value(host().call("vantor_search_snippets", Json{{"query", "linter"}}))),
            std::vector<std::string>{});
}

}  // namespace
}  // namespace quorvex::tools
