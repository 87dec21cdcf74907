// A turn's instruction files and memories held from one seating to the next while the files stand, on real
// folders: every change a person or a tool can make beside the turn is read at the next seating.
#include "agent/loop/state/turn_opening_keep.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "agent/turn/turn_world_mint.h"
#include "lanes/folder_bindings.h"
#include "lanes/lane_reads.h"
#include "paths/brain_paths.h"
#include "testing/file_text.h"
#include "testing/temp_data_home.h"

namespace quorvex::host_turn {
namespace {

namespace fs = std::filesystem;
using testing::write_text;

class TurnOpeningKeepTest : public ::testing::Test {
 protected:
  TurnOpeningKeepTest() : lanes_({}, home_.app_paths()) {
    root_ = fs::canonical(home_.path()) / "projects" / "shop";
    fs::create_directories(root_);
    EXPECT_TRUE(lanes::bind_chat_to_folder(lanes_.lanes(), "chat-1", root_.string()).ok());
  }

  turn::TurnWorldSources sources() {
    turn::TurnWorldSources out{home_.app_paths()};
    out.lanes = &lanes_;
    out.policies = &policies_;
    return out;
  }
  fs::path brain_data() { return *paths::workspace_brain_data_dir(home_.app_paths(), root_); }

  // One seating: the kept input or a read, and whether it read.
  struct Seating {
    turn::TurnOpeningInput input;
    bool read = false;
  };
  Seating seat(std::chrono::system_clock::time_point now) {
    Seating seating;
    auto read = [&](turn::OpeningReads* reads) {
      seating.read = true;
      return turn::collect_instruction_files_and_memories(sources(), "chat-1", root_.string(), false, "", "hello",
                                                          std::nullopt, std::nullopt, reads);
    };
    seating.input = kept_or_read_opening(kept_, &generations_, root_.string(),
                                         lanes::binding_for_chat(lanes_.lanes(), "chat-1"), read, now);
    return seating;
  }
  // The input a fresh read gives now.
  turn::TurnOpeningInput fresh() {
    return turn::collect_instruction_files_and_memories(sources(), "chat-1", root_.string(), false, "", "hello",
                                                        std::nullopt, std::nullopt);
  }
  static void expect_same(const turn::TurnOpeningInput& a, const turn::TurnOpeningInput& b, const std::string& what) {
    EXPECT_EQ(a.appendix, b.appendix) << what;
    EXPECT_EQ(a.project_nuance, b.project_nuance) << what;
    EXPECT_EQ(a.work_patterns, b.work_patterns) << what;
    EXPECT_EQ(a.user_content, b.user_content) << what;
    EXPECT_EQ(a.folder_label, b.folder_label) << what;
    EXPECT_EQ(a.folder_path, b.folder_path) << what;
  }

  testing::TempDataHome home_;
  lanes::ChatLaneHost lanes_;
  workspace::AiFilePolicyMemory policies_;
  workspace::TreeGenerations generations_;
  fs::path root_;
  std::optional<TurnOpeningKeep> kept_;
};

// The first seating learns which files to look at, the second stamps them before it reads, and from the
// third on nothing is read while they stand (after a change that leaves the same files to look at, from the
// second); each change below (whose status a person's or a tool's change
// leaves, same size and all) is read at the next seating, which gives
// what a fresh read gives, and the seatings after it hold again.
TEST_F(TurnOpeningKeepTest, EachChangeBesideTheTurnIsReadAtTheNextSeating) {
  write_text(root_ / "AGENTS.md", "Use tabs.\n");
  write_text(brain_data() / "memories" / "user_memories.md", "- likes tabs\n");
  // The seatings come a while after each change (their times settled; the next test holds what comes sooner).
  const auto now = std::chrono::system_clock::now() + std::chrono::seconds(10);
  EXPECT_TRUE(seat(now).read);
  EXPECT_TRUE(seat(now).read);
  Seating held = seat(now);
  EXPECT_FALSE(held.read);
  expect_same(held.input, fresh(), "held");
  EXPECT_NE(held.input.appendix.find("Use tabs."), std::string::npos);
  EXPECT_EQ(held.input.project_nuance, "- likes tabs\n");

  struct Change {
    std::string what;
    std::function<void()> make;
  };
  const std::vector<Change> changes = {
      {"an instruction file's text, same size", [&] { write_text(root_ / "AGENTS.md", "Use spcs.\n"); }},
      {"a second instruction file", [&] { write_text(root_ / "claude.MD", "Be brief.\n"); }},
      {"an instruction file removed", [&] { fs::remove(root_ / "AGENTS.md"); }},
      {"the memories written", [&] { write_text(brain_data() / "memories" / "user_memories.md", "- likes spaces\n"); }},
      {"the patterns file made", [&] { write_text(brain_data() / "memories" / "user_patterns.md", "- tests first\n"); }},
      {"a policy that hides an instruction file",
       [&] {
         write_text(brain_data() / std::string(workspace::kAiFilePolicyFileName), R"({"hiddenPaths":["/claude.md"]})");
       }},
      {"a policy that cannot be read",
       [&] { write_text(brain_data() / std::string(workspace::kAiFilePolicyFileName), "{not json"); }},
      {"the tree's generation raised", [&] { generations_.note_write(root_); }},
      {"another folder attached to the chat",
       [&] {
         fs::create_directories(root_.parent_path() / "lib");
         ASSERT_TRUE(lanes::attach_chat_folder(lanes_.lanes(), "chat-1", (root_.parent_path() / "lib").string(), false).ok());
       }},
      {"the instruction file a link to another file",
       [&] {
         write_text(root_ / "elsewhere.md", "Linked.\n");
         fs::remove(root_ / "claude.MD");
         fs::create_symlink(root_ / "elsewhere.md", root_ / "claude.MD");
       }},
  };
  for (const Change& change : changes) {
    change.make();
    const auto later = std::chrono::system_clock::now() + std::chrono::seconds(10);
    Seating after = seat(later);
    EXPECT_TRUE(after.read) << change.what;
    expect_same(after.input, fresh(), change.what);
    // Held from the next seating when it looked at the same files, else from the one after it.
    Seating again = seat(later);
    if (again.read) again = seat(later);
    EXPECT_FALSE(again.read) << change.what;
    expect_same(again.input, fresh(), change.what + ", held");
  }
}

// Files changed within the last two seconds may change again within the same tick of the file system's
// clock without their times showing it: their input is not held until they settle.
TEST_F(TurnOpeningKeepTest, FilesJustChangedAreReadUntilTheySettle) {
  write_text(root_ / "AGENTS.md", "Use tabs.\n");
  const auto now = std::chrono::system_clock::now();
  for (int seating = 0; seating < 4; ++seating) EXPECT_TRUE(seat(now).read) << seating;
  const auto settled = now + std::chrono::seconds(3);
  EXPECT_TRUE(seat(settled).read);
  EXPECT_FALSE(seat(settled).read);
}

// A read that cannot tell what it looked at (the chat bound to no folder, so the memory paths do not
// resolve) keeps nothing: every seating reads.
TEST_F(TurnOpeningKeepTest, AReadThatCannotTellItsFilesIsNeverHeld) {
  ASSERT_TRUE(lanes::unbind_chat_folder(lanes_.lanes(), "chat-1").ok());
  const auto now = std::chrono::system_clock::now() + std::chrono::seconds(10);
  for (int seating = 0; seating < 4; ++seating) EXPECT_TRUE(seat(now).read) << seating;
  EXPECT_FALSE(kept_.has_value());
}

}  // namespace
}  // namespace quorvex::host_turn
