// The folder tree a Roduzazed job's wakes carry, through the headless test host on a real temporary project
// with the folder open in the window (its watcher running). A wake after a coding turn that only read is
// handed the map the wake before carried without the folder being listed again; a wake after a coding turn
// that made a file, or after a file was made on disk beside the job, shows the tree as it is now. The listing
// reads every source file to count its lines, so a file's access time (set back at the end of each coding
// turn) tells whether the host listed the folder since. The witness is larger than the job's disk pulse
// reads after each coding turn (it only looks at the file's size), so only a listing moves its access time.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/listing_witness.h"
#include "testing/roduzazed_job_fixture.h"

namespace quorvex::orchestrator::wake_map_keep_e2e {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::CallRole;
using testing::ProviderRequest;
using testing::ReplyScript;

// The content of the driver request's message that holds the folder tree; empty when none does.
std::string map_of(const ProviderRequest& request) {
  for (const Json& message : request.body.value("messages", Json::array())) {
    if (!message.contains("content") || !message["content"].is_string()) continue;
    const std::string content = message["content"].get<std::string>();
    if (content.find("FOLDER TREE") != std::string::npos) return content;
  }
  return {};
}

using testing::ListingWitness;

class WakeMapKeepJob : public testing::RoduzazedJobTest {
 protected:
  void SetUp() override {
    write_project_file("src/app.ts", "export const total = 1;\n");
    std::string large;
    while (large.size() < 3 * 1024 * 1024) large += "export const a" + std::to_string(large.size()) + " = 1;\n";
    write_project_file("src/witness.ts", large);
    write_project_file("README.md", "# Shop\n");
  }
  std::uint64_t generation() {
    return testing::answer_value(host().call("vantor_workspace_tree_generation")).get<std::uint64_t>();
  }
};

// One coding turn of the job: its rounds, and whether a file is made on disk beside the job while it runs.
struct CodingTurn {
  std::vector<ReplyScript> rounds;  // the last one ends the turn
  bool made_beside = false;
};

TEST_F(WakeMapKeepJob, AWakeListsTheFolderAgainOnlyAfterItMayHaveChanged) {
  const ListingWitness witness(fs::path(folder_) / "src" / "witness.ts");
  if (!witness.reads_show()) GTEST_SKIP() << "the folder's reads leave access times as they were";
  testing::answer_value(host().call("vantor_desk_open_folder", Json{{"request", {{"folder", folder_}}}}));
  // The folder's index is built before the job starts (a store that changes under a wake is a change too).
  testing::answer_value(host().call("vantor_index_workspace_blocks"));

  const std::vector<CodingTurn> turns = {
      {{testing::tool_reply("c_read", "workspace_read_files", {{"paths", {"src/app.ts"}}}),
        testing::text_reply("The total is 1.")}},
      {{testing::tool_reply("c_new", "files_create_new", {{"path", "src/added.ts"}, {"content", "export const x = 1;\n"}}),
        testing::text_reply("Added.")}},
      {{testing::text_reply("Looked.")}, true},
      {{testing::text_reply("Looked again.")}},
  };
  struct Expected {
    // Since the last coding turn ended; none: listed exactly when the map reads otherwise than the one before
    // (the index may still be taking in the file made beside, which is a change of its own).
    std::optional<bool> listed;
    std::string src_tree;  // the folder tree's line for src/
  };
  // Per wake after the first: after a read, after a new file, after a file made beside, after nothing.
  const std::vector<Expected> expected = {
      {false, "/src (2 files)"}, {true, "/src (3 files)"}, {true, "/src (4 files)"}, {std::nullopt, "/src (4 files)"}};

  std::mutex mutex;
  std::condition_variable changed;
  bool hold_coding = false;  // the coding turn waits while the test makes a file beside it
  std::size_t coding_seen = 0;
  std::vector<bool> listed;  // per driver request
  scripts_.choose(CallRole::coding, [&](const ProviderRequest&) -> ReplyScript {
    std::unique_lock lock(mutex);
    std::size_t at = coding_seen++;
    for (const CodingTurn& turn : turns) {
      if (at >= turn.rounds.size()) {
        at -= turn.rounds.size();
        continue;
      }
      if (turn.made_beside) {
        hold_coding = true;
        changed.notify_all();
        changed.wait_for(lock, 60s, [&] { return !hold_coding; });
      }
      // The turn's last request: its own map is minted, so what reads the witness from here is the job's.
      if (at + 1 == turn.rounds.size()) witness.set_back();
      return turn.rounds[at];
    }
    return testing::text_reply("Done.");
  });
  std::size_t wakes = 0;
  scripts_.choose(CallRole::driver, [&](const ProviderRequest&) -> ReplyScript {
    std::lock_guard lock(mutex);
    listed.push_back(witness.read_since());
    const std::size_t wake = wakes++;
    if (wake < turns.size())
      return testing::hand_off_reply({"src/app.ts"}, {}, "Step " + std::to_string(wake + 1) + ".",
                                     "call_h" + std::to_string(wake + 1));
    return testing::delivered_reply("All steps are done.");
  });

  const testing::StartedJob job = start_job("Walk the folder in steps.");
  ASSERT_FALSE(job.id.empty());
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 120s, [&] { return hold_coding; }));
  }
  // Beside the job, while its third coding turn runs: a new file, seen by the window's watcher.
  const std::uint64_t before = generation();
  write_project_file("src/beside.ts", "export const y = 1;\n");
  std::uint64_t now = generation();
  for (const auto until = std::chrono::steady_clock::now() + 20s; now <= before && std::chrono::steady_clock::now() < until;
       now = generation())
    std::this_thread::sleep_for(10ms);
  EXPECT_GT(now, before);
  {
    std::lock_guard lock(mutex);
    hold_coding = false;
  }
  changed.notify_all();
  EXPECT_EQ(wait_finished(job.id)["status"], "done");

  const std::vector<ProviderRequest> requests = scripts_.requests(CallRole::driver);
  ASSERT_EQ(requests.size(), turns.size() + 1);
  std::lock_guard lock(mutex);
  ASSERT_EQ(listed.size(), requests.size());
  std::vector<std::string> maps;
  for (const ProviderRequest& request : requests) maps.push_back(map_of(request));
  ASSERT_FALSE(maps[0].empty());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("wake " + std::to_string(i + 2));
    const std::string& map = maps[i + 1];
    ASSERT_FALSE(map.empty());
    EXPECT_EQ(listed[i + 1], expected[i].listed.value_or(map != maps[i]));
    EXPECT_NE(map.find(expected[i].src_tree), std::string::npos) << map;
    if (!listed[i + 1]) {
      EXPECT_EQ(map, maps[i]);
    }
  }
}

}  // namespace
}  // namespace quorvex::orchestrator::wake_map_keep_e2e
