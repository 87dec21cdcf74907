// The previous-turns block rendered from stored threads, and the stored-turn readers beneath it.

#include "agent/turn/prompt/previous_turns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/turn/prompt/stored_turn_readers.h"

namespace quorvex::tools {
namespace {

const std::string kTitle(kPreviousTurnsTitle);

Json user_event(std::string text) { return Json{{"type", "message"}, {"role", "user"}, {"content", std::move(text)}}; }
Json reply_event(std::string text) {
  return Json{{"type", "message"}, {"role", "assistant"}, {"content", std::move(text)}};
}
Json edit_event(std::string path, std::string old_text, std::string new_text, std::string kind = "edit") {
  return Json{{"type", "tool_result"},
              {"observation",
               {{"completed_changes",
                 {Json{{"path", std::move(path)}, {"old_content", std::move(old_text)},
                       {"new_content", std::move(new_text)}, {"kind", std::move(kind)}, {"content_bytes", 1}}}}}}};
}

Json turn(std::string id, std::vector<Json> events, bool completed = true) {
  Json t = {{"id", std::move(id)}, {"rawEvents", std::move(events)}};
  if (completed) t["completedAt"] = "2026-12-18T10:00:00Z";
  return t;
}

Json thread(std::vector<Json> turns) { return Json{{"turns", std::move(turns)}}; }

TEST(PreviousTurns, RendersUserReplyAndEditPieces) {
  const Json t = thread({turn("t1", {user_event("  Fix the bug\r\nplease "), reply_event("thinking"),
                                     edit_event("src/a.ts", "a\nb\nc", "a\nB\nc"), reply_event("Done.\n\n")})});
  EXPECT_EQ(render_previous_turns(t, false, 0, std::nullopt),
            kTitle + "\n\n[USER]\nFix the bug\nplease\n\n[AssistantToUser]\nDone.\n\n[Edited]\n"
                     "```diff\n--- src/a.ts\n+++ src/a.ts\n@@ -2,1 +2,1 @@\n-b\n+B\n```");
  EXPECT_EQ(kTitle.size(), 86u);
}

TEST(PreviousTurns, LeavesOutWhatGivesNoPiece) {
  struct Case {
    std::string name;
    Json thread;
    bool omit;
    std::optional<std::string> exclude;
    std::string expected;
  };
  const Json only_reply = thread({turn("r", {reply_event("hello")})});
  const std::vector<Case> cases = {
      {"omit", only_reply, true, std::nullopt, ""},
      {"no turns", Json::object(), false, std::nullopt, ""},
      {"turns not an array", Json{{"turns", "x"}}, false, std::nullopt, ""},
      {"empty texts and no edits", thread({turn("e", {user_event("  "), reply_event("")})}), false, std::nullopt, ""},
      {"only a reply", only_reply, false, std::nullopt, kTitle + "\n\n[AssistantToUser]\nhello"},
      {"excluded by trimmed id", only_reply, false, std::string("  r "), ""},
      {"a blank exclude id excludes nothing", only_reply, false, std::string("  "),
       kTitle + "\n\n[AssistantToUser]\nhello"},
      {"the turn's own id is not trimmed", thread({turn(" r", {reply_event("x")})}), false, std::string("r"),
       kTitle + "\n\n[AssistantToUser]\nx"},
      {"a side interjection is left out, edits included",
       thread({[] {
         Json t = turn("i", {user_event("hey"), edit_event("a", "1", "2")});
         t["metadata"] = {{"liteInterject", true}};
         return t;
       }()}),
       false, std::nullopt, ""},
      {"an unfinished last turn is not listed", thread({turn("u", {user_event("still running")}, false)}), false,
       std::nullopt, ""},
      {"creates and unchanged contents give no edit piece",
       thread({turn("c", {edit_event("new.ts", "", "x", "create"), edit_event("same.ts", "x", "x")})}), false,
       std::nullopt, ""},
      {"the model's content text wins over the shown one",
       thread({turn("m", {Json{{"type", "message"}, {"role", "user"}, {"content", "shown"},
                               {"metadata", {{"modelContent", " given to the model "}}}}})}),
       false, std::nullopt, kTitle + "\n\n[USER]\ngiven to the model"},
      {"the stored user message stands in for a missing event",
       thread({[] {
         Json t = turn("s", {reply_event("r")});
         t["userMessage"] = {{"content", "from the record"}};
         return t;
       }()}),
       false, std::nullopt, kTitle + "\n\n[USER]\nfrom the record\n\n[AssistantToUser]\nr"},
  };
  for (const Case& c : cases) EXPECT_EQ(render_previous_turns(c.thread, c.omit, 0, c.exclude), c.expected) << c.name;
}

TEST(PreviousTurns, ShowsEditsOnlyForTheTenMostRecentCompletedTurns) {
  std::vector<Json> turns;
  for (int i = 1; i <= 12; ++i) {
    turns.push_back(turn("t" + std::to_string(i), {edit_event("f" + std::to_string(i), "old", "new")}));
  }
  const std::string block = render_previous_turns(thread(turns), false, 0, std::nullopt);
  EXPECT_EQ(block.find("--- f1\n"), std::string::npos);
  EXPECT_EQ(block.find("--- f2\n"), std::string::npos);
  for (int i = 3; i <= 12; ++i) EXPECT_NE(block.find("--- f" + std::to_string(i) + "\n"), std::string::npos) << i;

  // A left-out turn still counts for the turns before it.
  turns[11]["id"] = "skip-me";
  const std::string without_last = render_previous_turns(thread(turns), false, 0, std::string("skip-me"));
  EXPECT_EQ(without_last.find("--- f2\n"), std::string::npos);
  EXPECT_EQ(without_last.find("--- f12\n"), std::string::npos);
  EXPECT_NE(without_last.find("--- f3\n"), std::string::npos);

  // Skipping the two oldest leaves ten turns, all recent.
  const std::string skipped = render_previous_turns(thread(turns), false, 2, std::nullopt);
  EXPECT_EQ(skipped.find("--- f2\n"), std::string::npos);
  EXPECT_NE(skipped.find("--- f3\n"), std::string::npos);
  EXPECT_EQ(render_previous_turns(thread(turns), false, 12, std::nullopt), "");
}

// The opening's search renders the block several times from one read of the thread; each rendering is the
// one the thread itself gives.
TEST(PreviousTurns, OneReadOfTheThreadRendersEveryBlockOfTheSearch) {
  std::vector<Json> turns;
  for (int i = 1; i <= 12; ++i) {
    turns.push_back(turn("t" + std::to_string(i), {user_event("ask " + std::to_string(i)), reply_event("done"),
                                                   edit_event("f" + std::to_string(i), "old", "new")}));
  }
  turns.push_back(turn("open", {user_event("still running")}, false));
  const Json t = thread(turns);
  const std::vector<HistoryTurn> history = read_history_turns(t, false);
  ASSERT_EQ(history.size(), 12u);
  for (const std::optional<std::string>& excluded : {std::optional<std::string>(), std::optional<std::string>("t5")}) {
    for (std::size_t skip = 0; skip <= 13; ++skip) {
      EXPECT_EQ(render_previous_turns(history, skip, excluded), render_previous_turns(t, false, skip, excluded))
          << skip;
    }
  }
  EXPECT_TRUE(read_history_turns(t, true).empty());
}

TEST(StoredTurnReaders, HistoryTurnsDropUnfinishedAndRoduzazedTurns) {
  Json driven = turn("d", {});
  driven["userMessage"] = {{"metadata", {{"roduzazedDriven", true}}}};
  Json not_driven = turn("n", {});
  not_driven["metadata"] = {{"roduzazedDriven", "true"}};
  const Json t = thread({turn("a", {}, false), driven, not_driven, turn("b", {}), turn("c", {}, false)});
  auto ids = [](const std::vector<const Json*>& turns) {
    std::vector<std::string> out;
    for (const Json* x : turns) out.push_back((*x)["id"]);
    return out;
  };
  EXPECT_EQ(ids(collect_history_turns(t, false, 0)), (std::vector<std::string>{"a", "n", "b"}));
  EXPECT_EQ(ids(collect_history_turns(t, false, 1)), (std::vector<std::string>{"n", "b"}));
  EXPECT_EQ(ids(collect_history_turns(t, false, 3)), (std::vector<std::string>{}));
  EXPECT_EQ(ids(collect_history_turns(t, false, 5)), (std::vector<std::string>{}));
  EXPECT_TRUE(collect_history_turns(t, true, 0).empty());
  EXPECT_TRUE(collect_history_turns(Json::array(), false, 0).empty());
}

TEST(StoredTurnReaders, MessagesAndReplies) {
  Json t = turn("t", {reply_event("first"), Json{{"type", "message"}, {"role", "assistant"}, {"content", "thought"},
                                                 {"metadata", {{"reasoning", true}}}},
                      reply_event("   "), Json{{"type", "message"}, {"role", "assistant"}, {"content", 5}}});
  EXPECT_EQ(read_last_turn_text(t), "first");
  EXPECT_EQ(read_last_turn_text(Json::object()), "");
  EXPECT_EQ(read_model_content_text(Json{{"content", "shown"}, {"metadata", {{"modelContent", "   "}}}}), "");
  EXPECT_EQ(read_model_content_text(Json{{"content", " shown "}, {"metadata", {{"modelContent", ""}}}}), "shown");
  EXPECT_EQ(find_turn_user_message(Json::object()), std::nullopt);
  Json marked = turn("m", {Json{{"type", "message"}, {"role", "user"}, {"metadata", {{"liteInterject", true}}}}});
  EXPECT_TRUE(read_stored_turn(marked).lite_interject);
  EXPECT_FALSE(read_stored_turn(turn("x", {user_event("hi")})).lite_interject);
}

}  // namespace
}  // namespace quorvex::tools
