// The CURRENT VERSIONS of a turn in the Roduzazed's mode through the test host and the scripted provider
// on 127.0.0.1: each request seats the deposited files as they are on disk (changed outside the app or by
// the agent's own terminal command between rounds, or deleted), and a turn the user stops hands back the
// files it changed as they are on disk.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "testing/current_versions_seat.h"
#include "testing/file_text.h"
#include "testing/host_turn_fixture.h"

namespace quorvex::host_turn {
namespace {

namespace fs = std::filesystem;
using testing::answer_value;
using testing::ProviderRequest;
using testing::ReplyScript;

using testing::holds;
using testing::versions_seat;

// Whether the request carries the answer to the tool call.
bool answered(const ProviderRequest& request, const std::string& call_id) {
  return testing::tool_message(request.body, call_id) != testing::kNoToolMessage;
}

class CurrentVersionsTurn : public testing::HostTurnTest {
 protected:
  void SetUp() override {
    write_project_file("src/app.ts", "export const total = 1;\n");
    write_project_file("src/unit.ts", "export const unit = 1;\n");
    write_project_file("src/old.ts", "export const gone = 1;\n");
    answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "job-chat"}, {"folder", folder_}}}}));
    answer_value(host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
  }
  Json roduzazed_start(const std::string& text) {
    Json request = start_request("job-chat", text);
    request["request"]["mode"] = "Roduzazed";
    return start(request);
  }
  // The deposit stored with the thread, once it holds `part` (bounded wait); null when it never does.
  Json stored_deposit_holding(const std::string& part) {
    for (int attempt = 0; attempt < 250; ++attempt) {
      const Json metadata = stored_thread("job-chat")["metadata"];
      if (metadata.is_object() && metadata.contains("currentVersionsDeposit") &&
          holds(metadata["currentVersionsDeposit"].dump(), part))
        return metadata["currentVersionsDeposit"];
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return nullptr;
  }
};

TEST_F(CurrentVersionsTurn, EachRequestSeatsTheFilesAsTheyAreOnDisk) {
  const std::string app = folder_ + "/src/app.ts";
  const std::string old = folder_ + "/src/old.ts";
  provider_.set_chooser([app, old](const ProviderRequest& request) -> ReplyScript {
    if (answered(request, "c_sed")) return testing::text_reply("Done.");
    if (answered(request, "c_read")) {
      // Between the rounds the user edits one file and deletes another; the agent changes a third
      // with its own terminal command.
      testing::write_text(app, "export const total = 5;\n");
      fs::remove(old);
      return testing::tool_reply("c_sed", "terminal_run", {{"command", "sed -i 's/unit = 1/unit = 9/' src/unit.ts"}});
    }
    return testing::tool_reply("c_read", "workspace_read_files",
                               {{"paths", {"src/app.ts", "src/unit.ts", "src/old.ts"}}});
  });
  roduzazed_start("Check the totals.");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  ASSERT_EQ(read_project_file("src/unit.ts"), "export const unit = 9;\n") << "the terminal command did not run";

  const auto requests = turn_requests();
  ASSERT_EQ(requests.size(), 3u);
  // The read is seated as it was.
  const std::string read = versions_seat(requests[1].body);
  for (const char* body : {"total = 1;", "unit = 1;", "gone = 1;"}) EXPECT_TRUE(holds(read, body)) << body << "\n" << read;
  // The next request seats what is on disk: the user's edit, the agent's own change, and no deleted file.
  const std::string resynced = versions_seat(requests[2].body);
  for (const char* body : {"total = 5;", "unit = 9;"}) EXPECT_TRUE(holds(resynced, body)) << body << "\n" << resynced;
  for (const char* stale : {"total = 1;", "unit = 1;", "gone = 1;", "src/old.ts"})
    EXPECT_FALSE(holds(resynced, stale)) << stale << "\n" << resynced;
}

TEST_F(CurrentVersionsTurn, TheNextTurnIsHandedTheFilesAsTheyAreOnDisk) {
  provider_.enqueue(testing::tool_reply("c_read", "workspace_read_files", {{"paths", {"src/app.ts", "src/unit.ts"}}}));
  provider_.enqueue(testing::text_reply("Read."));
  roduzazed_start("Read the totals.");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  ASSERT_FALSE(stored_deposit_holding("unit = 1;").is_null());

  // Outside the app, between the turns.
  write_project_file("src/app.ts", "export const total = 7;\n");
  provider_.enqueue(testing::text_reply("Seen."));
  roduzazed_start("Look again.");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  const auto requests = turn_requests();
  ASSERT_EQ(requests.size(), 3u);
  const std::string seat = versions_seat(requests[2].body);
  EXPECT_TRUE(holds(seat, "total = 7;")) << seat;
  EXPECT_TRUE(holds(seat, "unit = 1;")) << seat;
  EXPECT_FALSE(holds(seat, "total = 1;")) << seat;
}

TEST_F(CurrentVersionsTurn, ATurnSentTheMomentThePreviousOneIsSealedIsHandedItsFiles) {
  const Json edit = {{"edits", Json::array({Json{{"path", "src/app.ts"},
                                                  {"exact_text_to_replace", "total = 1"},
                                                  {"replacement_text", "total = 2"}}})}};
  provider_.enqueue(testing::tool_reply("c_read", "workspace_read_files", {{"paths", {"src/app.ts"}}}));
  provider_.enqueue(testing::tool_reply("c_edit", "files_make_edits", edit));
  provider_.enqueue(testing::text_reply("Bumped."));
  roduzazed_start("Bump the total.");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");

  // The user sends again as soon as the turn is sealed: the stored thread already holds the files.
  provider_.enqueue(testing::text_reply("Seen."));
  roduzazed_start("Go on.");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  const auto requests = turn_requests();
  ASSERT_EQ(requests.size(), 4u);
  const std::string seat = versions_seat(requests[3].body);
  EXPECT_TRUE(holds(seat, "total = 2;")) << seat;
  EXPECT_FALSE(holds(seat, "total = 1;")) << seat;
  const Json metadata = stored_thread("job-chat")["metadata"];
  EXPECT_TRUE(holds(metadata.dump(), "total = 2;")) << metadata.dump();
}

TEST_F(CurrentVersionsTurn, AStoppedTurnHandsBackTheFilesItChangedAsTheyAreOnDisk) {
  provider_.enqueue(testing::tool_reply("c_read", "workspace_read_files", {{"paths", {"src/app.ts"}}}));
  // The agent edits the file, then runs a long command during which the user stops the turn.
  const Json edit = {{"edits", Json::array({Json{{"path", "src/app.ts"},
                                                  {"exact_text_to_replace", "total = 1"},
                                                  {"replacement_text", "total = 2"}}})}};
  provider_.enqueue(testing::tool_calls_reply(
      {testing::ScriptedCall{"c_edit", "files_make_edits", edit},
       testing::ScriptedCall{"c_wait", "terminal_run", Json{{"command", "echo go > started.txt && sleep 60"}}}}));
  roduzazed_start("Bump the total.");
  const fs::path started = fs::path(folder_) / "started.txt";
  for (int attempt = 0; attempt < 3000 && !fs::exists(started); ++attempt)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fs::exists(started)) << "the long command never started";
  EXPECT_EQ(read_project_file("src/app.ts"), "export const total = 2;\n");
  answer_value(host().call("vantor_host_chat_turn_stop", Json{{"request", {{"threadId", "job-chat"}}}}));
  EXPECT_EQ(until_seal().seal["status"], "cancelled");

  const Json deposit = stored_deposit_holding("total = 2;");
  ASSERT_FALSE(deposit.is_null()) << stored_thread("job-chat")["metadata"].dump();
  EXPECT_FALSE(holds(deposit.dump(), "total = 1;")) << deposit.dump();

  // The chat's next turn is handed the file as the stopped turn left it.
  provider_.enqueue(testing::text_reply("Seen."));
  roduzazed_start("Go on.");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  const auto requests = turn_requests();
  ASSERT_FALSE(requests.empty());
  const std::string seat = versions_seat(requests.back().body);
  EXPECT_TRUE(holds(seat, "total = 2;")) << seat;
  EXPECT_FALSE(holds(seat, "total = 1;")) << seat;
}

}  // namespace
}  // namespace quorvex::host_turn
