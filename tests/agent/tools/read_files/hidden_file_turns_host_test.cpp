// Calls on a file the user hid from the agent, through the test host and the scripted provider on
// 127.0.0.1: one chat of several turns, each of several rounds, with a restart between, reads the file
// by every spelling, searches for it, edits it unread and creates it again. Each call is refused with the
// policy's reason; the window's card of it stays (marked refused, with the reason) in the turn as it
// runs and in the stored turn it shows again later; the model reads the same reason in every later
// request of the turn; the file is never changed and never shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/host_turn_fixture.h"
#include "testing/scripted_chat.h"

namespace quorvex::host_turn::hidden_file_turns {
namespace {

using testing::answer_value;
using testing::ProviderRequest;
using testing::ScriptedCall;
using testing::TurnEvents;

constexpr const char* kChat = "chat-hidden";
constexpr const char* kReason = "Hidden from the agent by the user.";
constexpr const char* kSecret = "__version__ = '0.12.1-secret'\n";

class HiddenFileTurns : public testing::ScriptedChatTest {
 protected:
  void SetUp() override {
    ScriptedChatTest::SetUp();
    write_project_file("toolz/_version.py", kSecret);
    write_project_file("toolz/core.py", "def identity(x):\n    return x\n");
    write_project_file("README.md", "# Toolz\n");
  }
  // One turn: each round's calls, then the closing text; the turn runs to its seal.
  TurnEvents run_turn(const std::string& text, const std::vector<std::vector<ScriptedCall>>& rounds) {
    for (const auto& calls : rounds) script(testing::tool_calls_reply(calls, "Working."));
    script(testing::text_reply("Done."));
    start(start_request(kChat, text));
    TurnEvents events = until_seal(approve_edits);
    EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
    return events;
  }
  // The card the window got for the call (the last receipt of it in the turn's feed).
  static Json card_of(const TurnEvents& events, const std::string& call) {
    Json card;
    for (const Json& results : events.feed("tool_results"))
      for (const Json& event : results["delta"].value("events", Json::array()))
        if (event.value("id", "") == call) card = event;
    return card;
  }
  // The streamed requests of the turns so far.
  std::vector<ProviderRequest> streamed() const {
    std::vector<ProviderRequest> out;
    for (ProviderRequest& request : turn_requests())
      if (request.body.value("stream", false)) out.push_back(std::move(request));
    return out;
  }
};

TEST_F(HiddenFileTurns, EveryRefusedCallKeepsItsCardAndTheModelReadsTheReason) {
  bind(kChat);
  answer_value(host().call("vantor_set_ai_file_policy",
                           Json{{"workspaceRootPath", folder_}, {"policy", {{"hiddenPaths", {"/toolz/_version.py"}}}}}));
  const Json create_args{{"path", "/toolz/_version.py"}, {"content", "__version__ = '1'\n"}};
  struct Refused {
    std::string call;
    std::string path;  // as the model is told it
  };
  // Turn by turn: the refused calls, and the requests the turn's later rounds made.
  const std::vector<std::vector<ScriptedCall>> first_rounds{
      {{"read_1", "workspace_read_files", {{"paths", {"/toolz/_version.py"}}}},
       {"read_core", "workspace_read_files", {{"paths", {"toolz/core.py"}}}}},
      {{"query_1", "workspace_query", {{"query", "__version__ secret"}}}},
  };
  const std::vector<std::vector<ScriptedCall>> second_rounds{
      {{"create_1", "files_create_new", create_args}},
      {{"read_2", "workspace_read_files", {{"paths", {"toolz/core.py", "./toolz/_version.py"}}}}},
      // An edit of the file the model never read, once another file is seated and edits are offered.
      {{"readme", "workspace_read_files", {{"paths", {"README.md"}}}}},
      {{"edit_1", "files_make_edits",
        {{"edits", Json::array({Json{{"path", "toolz/_version.py"},
                                     {"exact_text_to_replace", "__version__"},
                                     {"replacement_text", "VERSION"}}})}}}},
  };
  const std::vector<std::vector<ScriptedCall>> third_rounds{
      {{"read_3", "workspace_read_files", {{"paths", {folder_ + "/toolz/_version.py"}}}}},
      {{"read_core_2", "workspace_read_files", {{"paths", {"README.md"}}}}},
  };
  const struct Turn {
    const std::vector<std::vector<ScriptedCall>>& rounds;
    std::vector<Refused> refused;
    bool restart_before;
  } turns[] = {
      {first_rounds, {{"read_1", "/toolz/_version.py"}}, false},
      {second_rounds, {{"create_1", "/toolz/_version.py"}, {"read_2", ""}, {"edit_1", ""}}, false},
      {third_rounds, {{"read_3", ""}}, true},
  };
  std::vector<std::string> stored_calls;
  for (const Turn& turn : turns) {
    if (turn.restart_before) start_host_again();
    const std::size_t before = streamed().size();
    const TurnEvents events = run_turn("Check the version.", turn.rounds);
    const std::vector<ProviderRequest> requests = streamed();
    ASSERT_EQ(requests.size(), before + turn.rounds.size() + 1);
    for (const Refused& refused : turn.refused) {
      SCOPED_TRACE(refused.call);
      stored_calls.push_back(refused.call);
      // The card stays, marked refused, with the reason.
      const Json card = card_of(events, refused.call);
      if (!card.is_object()) {
        std::string cards;
        for (const Json& results : events.feed("tool_results"))
          for (const Json& event : results["delta"].value("events", Json::array())) cards += event.dump() + "\n";
        ADD_FAILURE() << "no card came among:\n" << cards;
      } else {
        EXPECT_EQ(card["status"], "error") << card.dump();
        EXPECT_NE(card.value("error", std::string()).find(kReason), std::string::npos) << card.dump();
        EXPECT_EQ(card["metadata"].value("refused", false), true) << card.dump();
      }
      // Every later request of the turn tells the model the same reason, never that the file is missing.
      std::size_t told = 0;
      for (std::size_t at = before; at < requests.size(); ++at) {
        const std::string heard = testing::tool_message(requests[at].body, refused.call);
        if (heard == testing::kNoToolMessage) continue;
        ++told;
        EXPECT_NE(heard.find(kReason), std::string::npos) << heard;
        if (!refused.path.empty()) {
          EXPECT_NE(heard.find(refused.path), std::string::npos) << heard;
        }
        EXPECT_EQ(heard.find("not found"), std::string::npos) << heard;
        EXPECT_EQ(heard.find("no such file"), std::string::npos) << heard;
      }
      EXPECT_GE(told, 1u) << requests.back().body["messages"].dump().substr(0, 6000);
    }
    // A file read beside the hidden one is read all the same: the model is never told it failed.
    for (std::size_t at = before; at < requests.size(); ++at) {
      for (const char* call : {"read_core", "read_2"}) {
        const std::string heard = testing::tool_message(requests[at].body, call);
        if (heard == testing::kNoToolMessage) continue;
        EXPECT_EQ(heard.find("/toolz/core.py: inspect failed."), std::string::npos) << call << ": " << heard;
      }
    }
    // Nothing of the hidden file reaches the model.
    for (std::size_t at = before; at < requests.size(); ++at)
      EXPECT_EQ(requests[at].body.dump().find("0.12.1-secret"), std::string::npos) << "request " << at;
  }
  EXPECT_EQ(read_project_file("toolz/_version.py"), kSecret);

  // After the restart the stored turns show every refused card again, with the reason and the mark.
  start_host_again();
  const Json stored = stored_thread(kChat)["turns"];
  ASSERT_EQ(stored.size(), 3u) << stored.dump();
  for (const std::string& call : stored_calls) {
    bool kept = false;
    for (const Json& turn : stored)
      for (const Json& event : turn.value("rawEvents", Json::array()))
        if (event.value("id", "") == call + ":result" &&
            event.value("error", std::string()).find(kReason) != std::string::npos)
          kept = true;
    EXPECT_TRUE(kept) << call << ": " << stored.dump().substr(0, 4000);
  }
}

}  // namespace
}  // namespace quorvex::host_turn::hidden_file_turns
