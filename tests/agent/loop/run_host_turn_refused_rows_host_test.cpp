// A window turn whose calls do not all go well, through the test host: after a read of the files it
// edits, a read of a file that is not there, a read and a command that reach outside the bound folder, and an edit call of which one
// edit applies and one does not. Each receipt tells the window what the model is told: the missing
// file as a miss, the reaches outside as refusals with their reasons (cards that stay), the edit as
// done in part, with the change made of the changes tried and the path that failed.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testing/host_turn_fixture.h"

namespace quorvex::host_turn {
namespace {

using testing::answer_value;

constexpr const char* kTest = "from uri import merge\nassert merge(\"/a/b\", \"c\") == \"/c\"\n";
constexpr const char* kReadme = "# uris\n\nA URI merger.\n";

class RefusedRowsTurn : public testing::HostTurnTest {
 protected:
  void SetUp() override {
    write_project_file("test_merge.py", kTest);
    write_project_file("README.md", kReadme);
    answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-r"}, {"folder", folder_}}}}));
    answer_value(host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
  }
};

Json partial_edit() {
  return Json{{"edits", Json::array({Json{{"path", "test_merge.py"},
                                          {"exact_text_to_replace", "== \"/c\""},
                                          {"replacement_text", "== \"/a/c\""}},
                                     Json{{"path", "README.md"},
                                          {"exact_text_to_replace", "A URI joiner."},
                                          {"replacement_text", "A URI merger (RFC 3986)."}}})}};
}

TEST_F(RefusedRowsTurn, ReceiptsTellMissesRefusalsAndAnEditMadeInPart) {
  provider_.enqueue(testing::tool_calls_reply({{"call_read", "workspace_read_files", {{"paths", {"test_merge.py", "README.md"}}}},
                                               {"call_missing", "workspace_read_files", {{"paths", {"nope.py"}}}},
                                               {"call_outside", "workspace_read_files", {{"paths", {"../secret.txt"}}}},
                                               {"call_shell", "terminal_run", {{"command", "cat ../secret.txt"}}}},
                                              "Trying."));
  provider_.enqueue(testing::tool_calls_reply({{"call_edits", "files_make_edits", partial_edit()}}));
  provider_.enqueue(testing::text_reply("The test is fixed; the README line was not found."));

  start("chat-r", "Look around, then fix the test and the README.");
  const testing::TurnEvents events = until_seal([](const Json& request) -> std::optional<Json> {
    if (request.value("action", std::string()) != "host_turn_file_edit_approval") return std::nullopt;
    return Json{{"ok", true}, {"approved", true}};
  });
  ASSERT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();

  // The model's words for each (the browser edition's page tells its model the same).
  const std::vector<testing::ProviderRequest> requests = turn_requests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(testing::tool_message(requests[1].body, "call_missing"), "/nope.py: no such file.");
  EXPECT_EQ(testing::tool_message(requests[1].body, "call_outside"), "/../secret.txt: Path cannot escape the workspace.");
  std::map<std::string, Json> cards;
  for (const Json& feed : events.feed("tool_results")) {
    for (const Json& card : feed["delta"]["events"]) cards[card.value("id", std::string())] = card;
  }

  // The missing file is a miss of a read that went through, not a refusal.
  const Json& missing = cards["call_missing"];
  EXPECT_EQ(missing.value("status", std::string()), "done") << missing.dump();
  EXPECT_FALSE(missing["metadata"].contains("refused")) << missing.dump();
  EXPECT_EQ(missing["observation"]["missPaths"], Json::array({"nope.py"})) << missing.dump();
  EXPECT_EQ(missing["observation"]["noProgress"], true) << missing.dump();

  // The reaches outside the folder are refused, each with its reason.
  struct Refusal {
    const char* id;
    const char* reason;
  };
  for (const Refusal& refusal : {Refusal{"call_outside", "Path cannot escape the workspace"},
                                 Refusal{"call_shell", "Shell path escapes the bound folders"}}) {
    SCOPED_TRACE(refusal.id);
    const Json& card = cards[refusal.id];
    EXPECT_EQ(card.value("status", std::string()), "error") << card.dump();
    EXPECT_EQ(card["metadata"]["refused"], true) << card.dump();
    EXPECT_NE(card.value("error", std::string()).find(refusal.reason), std::string::npos) << card.dump();
  }

  // The edit made one change of the two it tried; README.md's failed, and the file is as it was.
  const Json& edit = cards["call_edits"];
  EXPECT_EQ(edit.value("status", std::string()), "done") << edit.dump();
  const Json& flight = edit["observation"]["mutationFlight"];
  EXPECT_EQ(flight["completedCount"], 1) << flight.dump();
  EXPECT_EQ(flight["partial"], (Json{{"completed", 1}, {"targetCount", 2}})) << flight.dump();
  EXPECT_EQ(flight["failedPaths"], Json::array({"/README.md"})) << flight.dump();
  const Json& failures = edit["observation"]["apply_failures"];
  ASSERT_EQ(failures.size(), 1u) << edit.dump();
  EXPECT_NE(failures[0].value("message", std::string()).find("exact_text_to_replace was not found in /README.md."),
            std::string::npos)
      << failures.dump();
  EXPECT_EQ(read_project_file("README.md"), kReadme);
  EXPECT_NE(read_project_file("test_merge.py").find("== \"/a/c\""), std::string::npos);

  // The stored turn keeps the refusals (the store keeps no edit flight: a reloaded edit row is read from
  // its completed changes).
  const std::string raw = stored_thread("chat-r")["turns"][0]["rawEvents"].dump();
  EXPECT_NE(raw.find("\"refused\":true"), std::string::npos) << raw.substr(0, 4000);
}

// A call whose every edit applied names no part that failed.
TEST_F(RefusedRowsTurn, AnEditMadeWholeHasNoPartial) {
  Json edits = partial_edit();
  edits["edits"][1]["exact_text_to_replace"] = "A URI merger.";
  provider_.enqueue(testing::tool_calls_reply(
      {{"call_read", "workspace_read_files", {{"paths", {"test_merge.py", "README.md"}}}}}, "Reading both."));
  provider_.enqueue(testing::tool_calls_reply({{"call_edits", "files_make_edits", edits}}));
  provider_.enqueue(testing::text_reply("Both changed."));
  start("chat-r", "Fix the test and the README.");
  const testing::TurnEvents events = until_seal([](const Json& request) -> std::optional<Json> {
    if (request.value("action", std::string()) != "host_turn_file_edit_approval") return std::nullopt;
    return Json{{"ok", true}, {"approved", true}};
  });
  ASSERT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  std::optional<Json> flight;
  for (const Json& feed : events.feed("tool_results")) {
    for (const Json& card : feed["delta"]["events"]) {
      if (card.value("id", std::string()) == "call_edits") flight = card["observation"]["mutationFlight"];
    }
  }
  ASSERT_TRUE(flight);
  EXPECT_EQ((*flight)["completedCount"], 2) << flight->dump();
  EXPECT_FALSE(flight->contains("partial")) << flight->dump();
  EXPECT_FALSE(flight->contains("failedPaths")) << flight->dump();
}

}  // namespace
}  // namespace quorvex::host_turn
