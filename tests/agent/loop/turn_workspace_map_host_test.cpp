// The workspace map a turn's requests carry, through the test host and the scripted provider on 127.0.0.1:
// a round that only reads leaves the next request the very map the one before carried, and a round whose
// terminal command changed the folder's tree has the next request show the tree as it is now.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/host_turn_fixture.h"

namespace quorvex::host_turn {
namespace {

using testing::ProviderRequest;
using testing::ReplyScript;

// The text of the request's system message that holds the folder tree; empty when none does.
std::string map_of(const ProviderRequest& request) {
  for (const Json& message : request.body.value("messages", Json::array())) {
    if (message.value("role", std::string()) != "system" || !message["content"].is_string()) continue;
    const std::string content = message["content"].get<std::string>();
    if (content.find("FOLDER TREE") != std::string::npos) return content;
  }
  return {};
}

bool answered(const ProviderRequest& request, const std::string& call_id) {
  return testing::tool_message(request.body, call_id) != testing::kNoToolMessage;
}

class TurnWorkspaceMap : public testing::HostTurnTest {
 protected:
  void SetUp() override {
    write_project_file("src/app.ts", "export const total = 1;\n");
    testing::answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "map-chat"}, {"folder", folder_}}}}));
    testing::answer_value(host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
  }
  void run_turn(const std::string& text) {
    Json request = start_request("map-chat", text);
    request["request"]["mode"] = "Roduzazed";
    start(request);
    EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  }
};

TEST_F(TurnWorkspaceMap, ReadRoundsKeepTheMapAndACommandThatChangesTheTreeShowsIt) {
  // Two turns of rounds: reads, a command that makes a folder, reads, a command that removes it, reads.
  for (const std::string turn : {"a", "b"}) {
    provider_.set_chooser([turn](const ProviderRequest& request) -> ReplyScript {
      const std::vector<std::pair<std::string, ReplyScript>> rounds = {
          {"read1", testing::tool_reply(turn + "read1", "workspace_read_files", {{"paths", {"src/app.ts"}}})},
          {"make", testing::tool_reply(turn + "make", "terminal_run",
                                        {{"command", "mkdir -p made" + turn + " && printf 'x\\n' > made" + turn + "/by_cmd.ts"}})},
          {"read2", testing::tool_reply(turn + "read2", "workspace_read_files", {{"paths", {"src/app.ts"}}})},
          {"read3", testing::tool_reply(turn + "read3", "workspace_read_files", {{"paths", {"src/app.ts"}}})},
          {"drop", testing::tool_reply(turn + "drop", "terminal_run", {{"command", "rm -r made" + turn}})},
          {"read4", testing::tool_reply(turn + "read4", "workspace_read_files", {{"paths", {"src/app.ts"}}})},
      };
      std::size_t done = 0;
      while (done < rounds.size() && answered(request, turn + rounds[done].first)) ++done;
      if (done == rounds.size()) return testing::text_reply("Done " + turn + ".");
      return rounds[done].second;
    });
    const std::size_t first = turn_requests().size();
    run_turn("Work on the folder, turn " + turn + ".");
    const auto requests = turn_requests();
    ASSERT_EQ(requests.size(), first + 7) << "turn " << turn;
    std::vector<std::string> maps;
    for (std::size_t i = first; i < requests.size(); ++i) maps.push_back(map_of(requests[i]));
    SCOPED_TRACE("turn " + turn);
    const std::string made = "made" + turn;
    for (const std::string& map : maps) ASSERT_FALSE(map.empty());
    // Opening, after read1: the tree without the folder.
    EXPECT_EQ(maps[1], maps[0]);
    EXPECT_EQ(maps[0].find(made), std::string::npos) << maps[0];
    // After the command that made it, and the reads after it: the folder shown.
    EXPECT_NE(maps[2].find(made), std::string::npos) << maps[2];
    EXPECT_EQ(maps[3], maps[2]);
    EXPECT_EQ(maps[4], maps[2]);
    // After the command that removed it: gone again, as it was.
    EXPECT_EQ(maps[5].find(made), std::string::npos) << maps[5];
    EXPECT_EQ(maps[6], maps[5]);
    EXPECT_EQ(maps[5], maps[0]);
  }
}

}  // namespace
}  // namespace quorvex::host_turn
