#include "lanes/lane_arrangement.h"

#include <gtest/gtest.h>

#include "lanes/folder_bindings.h"
#include "lanes/lane_data_home.h"
#include "lanes/lane_reads.h"

namespace quorvex::lanes {
namespace {

using Ids = std::vector<std::string>;
using lanes::ChatLaneState;

Ids sorted(Ids ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

class LaneArrangement : public ::testing::Test {
 protected:
  // A window in split view with the given columns (through the operations).
  void split_with(const std::string& label, const Ids& chats) {
    for (const auto& chat : chats) ASSERT_TRUE(seat_side_chat(lanes_, label, chat).ok());
    ASSERT_TRUE(set_window_split(lanes_, label, true).ok());
  }
  LaneDataHome home_;
  ChatLaneState lanes_{{}, home_.app_paths()};
};

TEST_F(LaneArrangement, SplitBuildsColumnsFromDeskThenSideChats) {
  ASSERT_TRUE(set_desk_chat(lanes_, "w", std::string("desk")).ok());
  for (const char* side : {"s1", "s2", "s3", "s4"}) ASSERT_TRUE(seat_side_chat(lanes_, "w", side).ok());
  EXPECT_EQ(set_window_split(lanes_, " w ", true).value(), WindowLayout::Columns);
  const Ids columns = window_columns(lanes_, "w");
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns[0], "desk");
  EXPECT_EQ(focused_column_chat(lanes_, "w"), "desk");
  EXPECT_EQ(home_.restored().columns.at("w"), columns);
  EXPECT_EQ(home_.restored().layouts.count("w"), 1u);
}

TEST_F(LaneArrangement, EmptySplitIsKeptInMemoryButWrittenAsClassic) {
  EXPECT_EQ(set_window_split(lanes_, "w", true).value(), WindowLayout::Columns);
  EXPECT_TRUE(window_columns(lanes_, "w").empty());
  EXPECT_TRUE(home_.restored().layouts.empty());
  EXPECT_EQ(set_window_split(lanes_, " ", true).error(), "Window label is required to set layout.");
}

TEST_F(LaneArrangement, AddColumnUpToThree) {
  EXPECT_EQ(add_window_column(lanes_, "w", "a").error(), "Add column requires split view.");
  EXPECT_EQ(add_window_column(lanes_, " ", "a").error(), "Window label is required to add a column.");
  EXPECT_EQ(add_window_column(lanes_, " ", " ").error(), "Chat id is required.");
  split_with("w", {"a", "b"});
  EXPECT_EQ(add_window_column(lanes_, "w", " c ").value().back(), "c");
  EXPECT_EQ(desk_chat_for_window(lanes_, "w"), "c");
  EXPECT_EQ(sorted(seated_side_chats_for_window(lanes_, "w")), (Ids{"a", "b", "c"}));

  const Ids three = window_columns(lanes_, "w");
  EXPECT_EQ(add_window_column(lanes_, "w", "d").error(), "Split view holds at most three chats.");
  EXPECT_EQ(window_columns(lanes_, "w"), three);
  // An existing column only takes the focus, even with three shown.
  EXPECT_EQ(add_window_column(lanes_, "w", three[0]).value(), three);
  EXPECT_EQ(focused_column_chat(lanes_, "w"), three[0]);
}

TEST_F(LaneArrangement, RotateReplacesTheFocusedColumnInPlace) {
  EXPECT_EQ(rotate_window_column(lanes_, "w", "a").error(), "Column rotate requires split view.");
  ASSERT_TRUE(set_window_split(lanes_, "w", true).ok());
  EXPECT_EQ(rotate_window_column(lanes_, "w", "a").value(), (Ids{"a"}));  // no columns: added
  ASSERT_TRUE(add_window_column(lanes_, "w", "b").ok());
  ASSERT_TRUE(add_window_column(lanes_, "w", "c").ok());
  ASSERT_TRUE(focus_window_column(lanes_, "w", "b").ok());
  EXPECT_EQ(rotate_window_column(lanes_, "w", "x").value(), (Ids{"a", "x", "c"}));
  EXPECT_EQ(focused_column_chat(lanes_, "w"), "x");
  EXPECT_EQ(home_.restored().columns.at("w"), (Ids{"a", "x", "c"}));
}

TEST_F(LaneArrangement, FocusNeedsAColumn) {
  EXPECT_EQ(focus_window_column(lanes_, "w", " z ").error(), "Focus requires a column chat; `z` is not seated.");
  split_with("w", {"a", "b"});
  EXPECT_EQ(focus_window_column(lanes_, "w", "z").error(), "Focus requires a column chat; `z` is not seated.");
  EXPECT_TRUE(focus_window_column(lanes_, "w", "b").ok());
  EXPECT_EQ(focused_column_chat(lanes_, "w"), "b");
}

TEST_F(LaneArrangement, RemovingOneOfTwoColumnsReturnsToClassic) {
  split_with("w", {"a", "b"});
  EXPECT_TRUE(unseat_window_column(lanes_, "w", "a").value().empty());
  EXPECT_EQ(window_layout(lanes_, "w"), WindowLayout::Classic);
  EXPECT_EQ(desk_chat_for_window(lanes_, "w"), "b");
  // The remaining chat is the desk now, no longer a side chat; the removed one stays seated.
  EXPECT_EQ(seated_side_chats_for_window(lanes_, "w"), (Ids{"a"}));
  const auto restored = home_.restored();
  EXPECT_TRUE(restored.layouts.empty());
  EXPECT_TRUE(restored.columns.empty());
  EXPECT_EQ(restored.seated_side.at("w"), (std::set<std::string>{"a"}));
}

TEST_F(LaneArrangement, UnseatSideChatAlsoLeavesTheColumns) {
  split_with("w", {"a", "b", "c"});
  ASSERT_TRUE(unseat_side_chat(lanes_, "w", "b").ok());
  EXPECT_EQ(window_columns(lanes_, "w"), (Ids{"a", "c"}));
  EXPECT_TRUE(unseat_side_chat(lanes_, "  ", "b").ok());
  EXPECT_EQ(seat_side_chat(lanes_, "  ", "b").error(), "Window label is required to seat a side chat.");
}

TEST_F(LaneArrangement, LeavingSplitMakesTheFocusedColumnTheDesk) {
  split_with("w", {"a", "b", "c"});
  ASSERT_TRUE(focus_window_column(lanes_, "w", "c").ok());
  EXPECT_EQ(set_window_split(lanes_, "w", false).value(), WindowLayout::Classic);
  EXPECT_EQ(desk_chat_for_window(lanes_, "w"), "c");
  EXPECT_EQ(sorted(seated_side_chats_for_window(lanes_, "w")), (Ids{"a", "b"}));
  EXPECT_TRUE(window_columns(lanes_, "w").empty());
}

TEST_F(LaneArrangement, AppendedColumnsLeaveTheDeskWhereItWas) {
  ASSERT_TRUE(set_desk_chat(lanes_, "w", std::string("desk")).ok());
  ASSERT_TRUE(set_window_split(lanes_, "w", true).ok());
  EXPECT_EQ(append_window_column(lanes_, "w", " b ").value(), (Ids{"desk", "b"}));
  EXPECT_EQ(append_window_column(lanes_, "w", "c").value(), (Ids{"desk", "b", "c"}));
  EXPECT_EQ(focused_column_chat(lanes_, "w"), "desk");
  EXPECT_EQ(append_window_column(lanes_, "w", "b").value(), (Ids{"desk", "b", "c"}));
  EXPECT_EQ(focused_column_chat(lanes_, "w"), "desk");
  EXPECT_EQ(append_window_column(lanes_, "w", "d").error(), "Split view holds at most three chats.");
  // Leaving split view keeps the conversation on the desk; the added chats stay seated beside it.
  EXPECT_EQ(set_window_split(lanes_, "w", false).value(), WindowLayout::Classic);
  EXPECT_EQ(desk_chat_for_window(lanes_, "w"), "desk");
  EXPECT_EQ(sorted(seated_side_chats_for_window(lanes_, "w")), (Ids{"b", "c"}));
}

TEST_F(LaneArrangement, AFirstAppendedColumnTakesTheFocus) {
  ASSERT_TRUE(set_window_split(lanes_, "w", true).ok());
  EXPECT_EQ(append_window_column(lanes_, "w", "a").value(), (Ids{"a"}));
  EXPECT_EQ(append_window_column(lanes_, "w", "b").value(), (Ids{"a", "b"}));
  EXPECT_EQ(desk_chat_for_window(lanes_, "w"), "a");
}

TEST_F(LaneArrangement, SetDeskInSplitViewRotatesAndClearsInClassic) {
  split_with("w", {"a", "b"});
  EXPECT_EQ(set_desk_chat(lanes_, "w", std::string("n")).value(), "n");
  EXPECT_EQ(window_columns(lanes_, "w").size(), 2u);
  EXPECT_EQ(focused_column_chat(lanes_, "w"), "n");

  ASSERT_TRUE(set_desk_chat(lanes_, "v", std::string("d")).ok());
  EXPECT_EQ(set_desk_chat(lanes_, "v", std::nullopt).value(), std::nullopt);
  EXPECT_FALSE(desk_chat_for_window(lanes_, "v").has_value());
  EXPECT_EQ(set_desk_chat(lanes_, " ", std::nullopt).error(), "Desk set requires a window label.");
  EXPECT_EQ(set_desk_chat(lanes_, "v", std::string(" ")).error(), "Chat id is required.");
}

TEST_F(LaneArrangement, PromoteNeedsABinding) {
  split_with("w", {"a", "b"});
  EXPECT_EQ(promote_chat_to_desk(lanes_, "w", " a ").error(),
            "Cannot promote unbound chat `a`. Bind the chat to a folder first.");
  const std::string folder = home_.folder("src");
  ASSERT_TRUE(bind_chat_folder(lanes_, "s", folder).ok());
  ASSERT_TRUE(seat_side_chat(lanes_, "v", "s").ok());
  auto promoted = promote_chat_to_desk(lanes_, "v", "s");
  ASSERT_TRUE(promoted.ok()) << promoted.error();
  EXPECT_EQ(promoted->folder, folder);
  EXPECT_EQ(desk_chat_for_window(lanes_, "v"), "s");
  EXPECT_TRUE(seated_side_chats_for_window(lanes_, "v").empty());
}

TEST_F(LaneArrangement, ReadsOfWindowsAndTurnChats) {
  ASSERT_TRUE(set_desk_chat(lanes_, "main", std::string("desk")).ok());
  ASSERT_TRUE(seat_side_chat(lanes_, "main", "side").ok());
  ASSERT_TRUE(seat_side_chat(lanes_, "other", "desk").ok());
  EXPECT_EQ(known_window_labels(lanes_), (Ids{"main", "other"}));
  EXPECT_EQ(window_for_chat(lanes_, " side "), "main");
  EXPECT_EQ(window_for_chat(lanes_, "nobody"), std::nullopt);
  EXPECT_EQ(resolve_turn_chat(lanes_, "main", "side"), "side");
  EXPECT_EQ(resolve_turn_chat(lanes_, "main", "stray"), "desk");
  EXPECT_EQ(resolve_turn_chat(lanes_, " ", "stray"), "stray");
  EXPECT_EQ(resolve_turn_chat(lanes_, "main", "  "), "");
  EXPECT_EQ(desk_chat_for_window(lanes_, "  "), std::nullopt);

  // A stored column list counts only in split view.
  ASSERT_TRUE(set_window_columns(lanes_, "main", {"x", "y"}).ok());
  EXPECT_TRUE(window_columns(lanes_, "main").empty());
}

TEST_F(LaneArrangement, ScratchValues) {
  EXPECT_EQ(set_chat_shell_cwd(lanes_, " ", std::filesystem::path("/x")).error(), "Chat id is required.");
  ASSERT_TRUE(set_chat_shell_cwd(lanes_, "t", std::filesystem::path("/x")).ok());
  EXPECT_EQ(chat_shell_cwd(lanes_, " t "), std::filesystem::path("/x"));
  ASSERT_TRUE(set_chat_shell_cwd(lanes_, "t", std::nullopt).ok());
  EXPECT_EQ(chat_shell_cwd(lanes_, "t"), std::nullopt);

  records::CurrentVersionsDeposit deposit;
  deposit.other_members = R"({"files":1})";
  ASSERT_TRUE(set_current_versions_deposit_for_chat(lanes_, "t", deposit).ok());
  EXPECT_EQ(current_versions_deposit_for_chat(lanes_, "t"), deposit);
  ASSERT_TRUE(set_current_versions_deposit_for_chat(lanes_, "t", std::nullopt).ok());
  EXPECT_EQ(current_versions_deposit_for_chat(lanes_, "t"), std::nullopt);
  EXPECT_FALSE(home_.bindings_file_exists()) << "scratch values are never written";
}

TEST_F(LaneArrangement, FailedLocksReadAsNothingAndWritesReportThem) {
  ASSERT_TRUE(seat_side_chat(lanes_, "w", "a").ok());
  try {
    auto guard = lanes_.seated_side.lock();
    throw 1;
  } catch (int) {
  }
  EXPECT_TRUE(seated_side_chats_for_window(lanes_, "w").empty());
  EXPECT_EQ(seat_side_chat(lanes_, "w", "b").error(), "Chat lane seated-side lock failed.");
  EXPECT_EQ(unseat_side_chat(lanes_, "w", "a").error(), "Chat lane seated-side lock failed.");
}

}  // namespace
}  // namespace quorvex::lanes
