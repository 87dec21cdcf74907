#include "lanes/lane_journal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lanes/chat_lane_persist.h"
#include "lanes/folder_bindings.h"
#include "lanes/lane_arrangement.h"
#include "lanes/lane_data_home.h"
#include "lanes/lane_reads.h"

namespace quorvex::lanes {
namespace {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

template <class T>
Status status_of(const Result<T>& result) {
  return result.ok() ? Status() : Status(Err(result.error()));
}

// A lane state whose file is well past the size from which changes go to the journal: chats bound
// to folders that need not exist (the state is given, not bound through the checks).
PersistedLanes many_bindings(int count) {
  PersistedLanes lanes;
  for (int i = 0; i < count; ++i) {
    const std::string id = "stored-" + std::to_string(i) + "-0123456789abcdef";
    lanes.bindings[id] = ChatBinding{id, {"/projects/stored/" + std::to_string(i), true}, {}};
  }
  lanes.seated_side["main"] = {"stored-0-0123456789abcdef"};
  return lanes;
}

class LaneJournal : public ::testing::Test {
 protected:
  fs::path journal() const { return lane_journal_path(home_.bindings_file()); }
  std::string stored_text() const { return read_bytes(home_.bindings_file()); }

  // What a start reads equals what the lanes hold, and a whole write of it is the text the file
  // gets once the journal is folded in.
  void expect_restart_sees(ChatLaneState& lanes, const std::string& step) {
    const PersistedLanes restored = home_.restored();
    const PersistedLanes held = lane_snapshot(lanes);
    EXPECT_EQ(restored.bindings, held.bindings) << step;
    EXPECT_EQ(restored.seated_side, held.seated_side) << step;
    EXPECT_EQ(restored.layouts, held.layouts) << step;
    EXPECT_EQ(restored.columns, held.columns) << step;
    EXPECT_EQ(lane_snapshot_text(restored).value(), lane_snapshot_text(held).value()) << step;
  }

  LaneDataHome home_;
};

// Side chats seated, unseated, bound, attached, detached and unbound over several rounds, a split
// view between them, two restarts: a change the journal carries leaves the file as it was and adds
// one line; one it does not carry writes the file whole and starts the journal again; and every
// start reads what the lanes held.
TEST_F(LaneJournal, ChangesOfALargeStateGoToTheJournalAndEveryStartReadsWhatWasHeld) {
  const std::string folder_a = home_.folder("a");
  const std::string folder_b = home_.folder("b");
  PersistedLanes start = many_bindings(600);
  for (int life = 0; life < 3; ++life) {
    ChatLaneState lanes(start, home_.app_paths());
    ASSERT_TRUE(write_lane_file(lanes).ok());
    ASSERT_GT(stored_text().size(), kJournalFromBytes);
    EXPECT_FALSE(fs::exists(journal())) << "a whole write starts the journal again";
    for (int round = 0; round < 3; ++round) {
      const std::string tag = std::to_string(life) + "-" + std::to_string(round);
      const std::string before = stored_text();
      std::size_t journal_size = fs::exists(journal()) ? fs::file_size(journal()) : 0;
      // Each step is one change the journal carries.
      const std::vector<std::pair<std::string, std::function<Status()>>> steps = {
          {"seat", [&] { return seat_side_chat(lanes, "main", "side-" + tag); }},
          {"seat in another window", [&] { return seat_side_chat(lanes, "second", "side-" + tag); }},
          {"bind", [&] { return status_of(bind_chat_folder(lanes, "side-" + tag, folder_a)); }},
          {"attach", [&] { return status_of(attach_chat_folder(lanes, "side-" + tag, folder_b, false)); }},
          {"attach writable", [&] { return status_of(attach_chat_folder(lanes, "side-" + tag, folder_b, true)); }},
          {"unseat a stored chat", [&] { return unseat_side_chat(lanes, "main", "stored-0-0123456789abcdef"); }},
          {"seat it again", [&] { return seat_side_chat(lanes, "main", "stored-0-0123456789abcdef"); }},
          {"detach", [&] { return status_of(detach_chat_folder(lanes, "side-" + tag, folder_b)); }},
          {"unseat", [&] { return unseat_side_chat(lanes, "second", "side-" + tag); }},
          {"unbind a stored chat", [&] { return unbind_chat_folder(lanes, "stored-" + std::to_string(life * 3 + round + 1) + "-0123456789abcdef"); }},
      };
      for (const auto& [name, step] : steps) {
        ASSERT_TRUE(step().ok()) << name << " " << tag;
        ASSERT_TRUE(lanes.saves.wait_saved().ok()) << name << " " << tag;
        EXPECT_EQ(stored_text(), before) << name << " " << tag << ": the file is not written whole";
        ASSERT_TRUE(fs::exists(journal())) << name << " " << tag;
        const std::size_t grown = fs::file_size(journal());
        EXPECT_GT(grown, journal_size) << name << " " << tag;
        journal_size = grown;
        expect_restart_sees(lanes, name + " " + tag);
      }
    }
    // A change the journal does not carry: the file is written whole, the journal goes.
    ASSERT_TRUE(seat_side_chat(lanes, "main", "column-" + std::to_string(life)).ok());
    ASSERT_TRUE(set_window_split(lanes, "main", true).ok());
    ASSERT_TRUE(lanes.saves.wait_saved().ok());
    EXPECT_FALSE(fs::exists(journal()));
    EXPECT_EQ(stored_text(), lane_snapshot_text(lane_snapshot(lanes)).value());
    expect_restart_sees(lanes, "split " + std::to_string(life));
    ASSERT_TRUE(set_window_split(lanes, "main", false).ok());
    ASSERT_TRUE(seat_side_chat(lanes, "main", "after-split-" + std::to_string(life)).ok());
    ASSERT_TRUE(lanes.saves.wait_saved().ok());
    expect_restart_sees(lanes, "after the split " + std::to_string(life));
    start = home_.restored();  // the next life starts from what a start reads
  }
}

// The journal never outgrows the file: past the file's size the next change writes it whole.
TEST_F(LaneJournal, AJournalAsLargeAsTheFileIsFoldedIntoIt) {
  ChatLaneState lanes(many_bindings(400), home_.app_paths());
  ASSERT_TRUE(write_lane_file(lanes).ok());
  int whole_writes = 0;
  std::string last = stored_text();
  for (int i = 0; i < 1500; ++i) {
    ASSERT_TRUE(seat_side_chat(lanes, "main", "seat-" + std::to_string(i)).ok());
    ASSERT_TRUE(lanes.saves.wait_saved().ok());
    const std::size_t journal_size = fs::exists(journal()) ? fs::file_size(journal()) : 0;
    ASSERT_LE(journal_size, stored_text().size()) << i;
    if (stored_text() != last) {
      ++whole_writes;
      last = stored_text();
    }
  }
  EXPECT_GT(whole_writes, 0);
  EXPECT_LT(whole_writes, 100);
  expect_restart_sees(lanes, "after the seats");
}

// A start after a write cut short: an unfinished last line is passed over; a journal that names
// an earlier text of the file (left by a crash between a whole write and the journal's removal)
// is passed over whole.
TEST_F(LaneJournal, AStartPassesOverAnUnfinishedLineAndAJournalOfAnEarlierFile) {
  ChatLaneState lanes(many_bindings(600), home_.app_paths());
  ASSERT_TRUE(write_lane_file(lanes).ok());
  ASSERT_TRUE(seat_side_chat(lanes, "main", "kept").ok());
  ASSERT_TRUE(lanes.saves.wait_saved().ok());
  {
    std::ofstream(journal(), std::ios::binary | std::ios::app) << R"({"op":"seat","window":"main","chatId":"cut)";
  }
  EXPECT_EQ(home_.restored().seated_side.at("main"), (std::set<std::string>{"kept", "stored-0-0123456789abcdef"}));

  const fs::path earlier = journal().string() + ".earlier";
  fs::copy_file(journal(), earlier);
  ASSERT_TRUE(unseat_side_chat(lanes, "main", "kept").ok());
  ASSERT_TRUE(seat_side_chat(lanes, "main", "later").ok());
  ASSERT_TRUE(set_window_split(lanes, "main", false).ok());  // written whole
  ASSERT_TRUE(lanes.saves.wait_saved().ok());
  ASSERT_FALSE(fs::exists(journal()));
  fs::rename(earlier, journal());
  EXPECT_EQ(home_.restored().seated_side.at("main"), (std::set<std::string>{"later", "stored-0-0123456789abcdef"}));
  expect_restart_sees(lanes, "the earlier journal back");
}

// Threads seat and unseat the same chats at once: the journal's order is the order the changes
// were made in, so a start reads the state the lanes ended in.
TEST_F(LaneJournal, ConcurrentSeatsAndUnseatsEndInTheStateAStartReads) {
  ChatLaneState lanes(many_bindings(600), home_.app_paths());
  ASSERT_TRUE(write_lane_file(lanes).ok());
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 60; ++i) {
        const std::string chat = "shared-" + std::to_string((i * 7 + t) % 10);
        const Status changed = (i + t) % 3 == 0 ? unseat_side_chat(lanes, "main", chat) : seat_side_chat(lanes, "main", chat);
        if (!changed.ok() || !lanes.saves.wait_saved().ok()) ++failed;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failed.load(), 0);
  expect_restart_sees(lanes, "after the threads");
}

}  // namespace
}  // namespace quorvex::lanes
