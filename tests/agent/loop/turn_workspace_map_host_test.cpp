// The workspace map a turn's requests carry, through the test host and the scripted provider on 127.0.0.1.
// A round that only reads leaves the next request the very map the one before carried, without listing the
// folder again; a round whose terminal command may have changed the tree has the folder listed again and the
// next request show the tree as it is now. The listing reads every source file to count its lines, so a
// file's access time (set back before each request) tells whether the host listed the folder since.

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "testing/host_turn_fixture.h"
#include "testing/listing_witness.h"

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

using testing::ListingWitness;

// A window turn, or a coding job's turn (the Roduzazed's), in the same chat each turn.
class TurnWorkspaceMap : public testing::HostTurnTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    write_project_file("src/app.ts", "export const total = 1;\n");
    write_project_file("src/witness.ts", "export const a = 1;\nexport const b = 2;\n");
    bind();
  }
  void bind() {
    testing::answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "map-chat"}, {"folder", folder_}}}}));
    testing::answer_value(host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
  }
  void run_turn(const std::string& text) {
    Json request = start_request("map-chat", text);
    if (GetParam()) request["request"]["mode"] = "Roduzazed";
    start(request);
    EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  }
};

struct MapRound {
  std::string id;       // the call's id within the turn
  std::string command;  // a terminal command; empty: a read of src/app.ts
};

TEST_P(TurnWorkspaceMap, ReadRoundsListTheFolderOnceAndARoundThatMayChangeItListsItAgain) {
  const ListingWitness witness(std::filesystem::path(folder_) / "src" / "witness.ts");
  if (!witness.reads_show()) GTEST_SKIP() << "the folder's reads leave access times as they were";
  // Each turn: reads, a command that makes a folder, reads, a command that removes it, reads. The map of the
  // request after each round: listed again after a command and not after a read; the made folder shown
  // while it stands.
  struct Expected {
    std::optional<bool> listed;  // none: listed exactly when the map reads otherwise than the one before
    bool shows_made;
  };
  for (const std::string turn : {"a", "b"}) {
    SCOPED_TRACE("turn " + turn);
    const std::string made = "made" + turn;
    const std::vector<MapRound> rounds = {
        {"read1", ""},
        {"read2", ""},
        {"make", "mkdir -p " + made + " && printf 'x\\n' > " + made + "/by_cmd.ts"},
        {"read3", ""},
        {"read4", ""},
        {"drop", "rm -r " + made},
        {"read5", ""},
    };
    const std::vector<Expected> expected = {
        {true, false},  // the turn's first request
        // The first read put src/app.ts in the conversation (unless the thread kept it from a turn before):
        // the map marks it.
        {std::nullopt, false},
        {false, false}, {true, true}, {false, true}, {false, true}, {true, false}, {false, false},
    };
    std::mutex mutex;
    std::vector<bool> listed;  // per request of the turn, in order
    witness.set_back();
    provider_.set_chooser([&, turn](const ProviderRequest& request) -> ReplyScript {
      {
        std::lock_guard lock(mutex);
        if (!testing::is_mise_request(request)) {
          listed.push_back(witness.read_since());
          witness.set_back();
        }
      }
      std::size_t done = 0;
      while (done < rounds.size() && answered(request, turn + rounds[done].id)) ++done;
      if (done == rounds.size()) return testing::text_reply("Done " + turn + ".");
      const MapRound& round = rounds[done];
      if (round.command.empty())
        return testing::tool_reply(turn + round.id, "workspace_read_files", {{"paths", {"src/app.ts"}}});
      return testing::tool_reply(turn + round.id, "terminal_run", {{"command", round.command}});
    });
    const std::size_t first = turn_requests().size();
    run_turn("Work on the folder, turn " + turn + ".");
    const auto requests = turn_requests();
    ASSERT_EQ(requests.size(), first + expected.size());
    std::lock_guard lock(mutex);
    ASSERT_EQ(listed.size(), expected.size());
    std::vector<std::string> maps;
    for (std::size_t i = first; i < requests.size(); ++i) maps.push_back(map_of(requests[i]));
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE("request " + std::to_string(i));
      ASSERT_FALSE(maps[i].empty());
      EXPECT_EQ(listed[i], expected[i].listed.value_or(maps[i] != maps[i - 1]));
      EXPECT_EQ(maps[i].find(made) != std::string::npos, expected[i].shows_made) << maps[i];
      if (i > 0 && !listed[i]) {
        EXPECT_EQ(maps[i], maps[i - 1]);
      }
    }
    EXPECT_EQ(maps.back(), maps[1]);
    // A restart between the turns: the next turn lists the folder for its first request again.
    start_host_again();
    bind();
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, TurnWorkspaceMap, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Roduzazed" : "Window"; });

}  // namespace
}  // namespace quorvex::host_turn
