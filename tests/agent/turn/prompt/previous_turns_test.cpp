// The previous-turns block rendered from stored threads, and the stored-turn readers beneath it.

#include "agent/turn/prompt/previous_turns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "brain/prompt_budget.h"
#include "agent/turn/prompt/stored_turn_readers.h"
#include "agent/turn/snapshot/turn_record.h"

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

// The block of the thread's history turns, read once.
std::string render(const Json& stored, std::size_t skip, const std::optional<std::string>& exclude) {
  const turn::StoredThread read = turn::read_stored_thread(stored);
  return render_previous_turns(history_turns(read), skip, exclude);
}

std::vector<std::string> history_ids(const Json& stored) {
  const turn::StoredThread read = turn::read_stored_thread(stored);
  std::vector<std::string> ids;
  for (const turn::StoredTurn* turn : history_turns(read)) ids.push_back(turn->id);
  return ids;
}

TEST(PreviousTurns, RendersUserReplyAndEditPieces) {
  const Json t = thread({turn("t1", {user_event("  Fix the bug\r\nplease "), reply_event("thinking"),
                                     edit_event("src/a.ts", "a\nb\nc", "a\nB\nc"), reply_event("Done.\n\n")})});
  EXPECT_EQ(render(t, 0, std::nullopt),
            kTitle + "\n\n[USER]\nFix the bug\nplease\n\n[AssistantToUser]\nDone.\n\n[Edited]\n"
                     "```diff\n--- src/a.ts\n+++ src/a.ts\n@@ -2,1 +2,1 @@\n-b\n+B\n```");
  EXPECT_EQ(kTitle.size(), 86u);
}

TEST(PreviousTurns, LeavesOutWhatGivesNoPiece) {
  struct Case {
    std::string name;
    Json thread;
    std::optional<std::string> exclude;
    std::string expected;
  };
  const Json only_reply = thread({turn("r", {reply_event("hello")})});
  const std::vector<Case> cases = {
      {"no turns", Json::object(), std::nullopt, ""},
      {"turns not an array", Json{{"turns", "x"}}, std::nullopt, ""},
      {"empty texts and no edits", thread({turn("e", {user_event("  "), reply_event("")})}), std::nullopt, ""},
      {"only a reply", only_reply, std::nullopt, kTitle + "\n\n[AssistantToUser]\nhello"},
      {"excluded by trimmed id", only_reply, std::string("  r "), ""},
      {"a blank exclude id excludes nothing", only_reply, std::string("  "),
       kTitle + "\n\n[AssistantToUser]\nhello"},
      {"the turn's own id is not trimmed", thread({turn(" r", {reply_event("x")})}), std::string("r"),
       kTitle + "\n\n[AssistantToUser]\nx"},
      {"a side interjection is left out, edits included",
       thread({[] {
         Json t = turn("i", {user_event("hey"), edit_event("a", "1", "2")});
         t["metadata"] = {{"liteInterject", true}};
         return t;
       }()}),
       std::nullopt, ""},
      {"an unfinished last turn is not listed", thread({turn("u", {user_event("still running")}, false)}),
       std::nullopt, ""},
      {"creates and unchanged contents give no edit piece",
       thread({turn("c", {edit_event("new.ts", "", "x", "create"), edit_event("same.ts", "x", "x")})}),
       std::nullopt, ""},
      {"the model's content text wins over the shown one",
       thread({turn("m", {Json{{"type", "message"}, {"role", "user"}, {"content", "shown"},
                               {"metadata", {{"modelContent", " given to the model "}}}}})}),
       std::nullopt, kTitle + "\n\n[USER]\ngiven to the model"},
      {"the stored user message stands in for a missing event",
       thread({[] {
         Json t = turn("s", {reply_event("r")});
         t["userMessage"] = {{"content", "from the record"}};
         return t;
       }()}),
       std::nullopt, kTitle + "\n\n[USER]\nfrom the record\n\n[AssistantToUser]\nr"},
  };
  for (const Case& c : cases) EXPECT_EQ(render(c.thread, 0, c.exclude), c.expected) << c.name;
}

TEST(PreviousTurns, ShowsEditsOnlyForTheTenMostRecentCompletedTurns) {
  std::vector<Json> turns;
  for (int i = 1; i <= 12; ++i) {
    turns.push_back(turn("t" + std::to_string(i), {edit_event("f" + std::to_string(i), "old", "new")}));
  }
  const std::string block = render(thread(turns), 0, std::nullopt);
  EXPECT_EQ(block.find("--- f1\n"), std::string::npos);
  EXPECT_EQ(block.find("--- f2\n"), std::string::npos);
  for (int i = 3; i <= 12; ++i) EXPECT_NE(block.find("--- f" + std::to_string(i) + "\n"), std::string::npos) << i;

  // A left-out turn still counts for the turns before it.
  turns[11]["id"] = "skip-me";
  const std::string without_last = render(thread(turns), 0, std::string("skip-me"));
  EXPECT_EQ(without_last.find("--- f2\n"), std::string::npos);
  EXPECT_EQ(without_last.find("--- f12\n"), std::string::npos);
  EXPECT_NE(without_last.find("--- f3\n"), std::string::npos);

  // Skipping the two oldest leaves ten turns, all recent.
  const std::string skipped = render(thread(turns), 2, std::nullopt);
  EXPECT_EQ(skipped.find("--- f2\n"), std::string::npos);
  EXPECT_NE(skipped.find("--- f3\n"), std::string::npos);
  EXPECT_EQ(render(thread(turns), 12, std::nullopt), "");
}

// The opening's search renders the block several times from one read of the thread: leaving out the oldest
// history turns renders the block of the thread without them.
TEST(PreviousTurns, SkippingTheOldestIsTheThreadWithoutThem) {
  std::vector<Json> turns;
  for (int i = 1; i <= 12; ++i) {
    turns.push_back(turn("t" + std::to_string(i), {user_event("ask " + std::to_string(i)), reply_event("done"),
                                                   edit_event("f" + std::to_string(i), "old", "new")}));
  }
  turns.push_back(turn("open", {user_event("still running")}, false));
  const turn::StoredThread read = turn::read_stored_thread(thread(turns));
  const std::vector<const turn::StoredTurn*> history = history_turns(read);
  ASSERT_EQ(history.size(), 12u);
  for (const std::optional<std::string>& excluded : {std::optional<std::string>(), std::optional<std::string>("t5")}) {
    for (std::size_t skip = 0; skip <= 13; ++skip) {
      const std::vector<Json> kept(turns.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(skip, 12)),
                                   turns.end());
      EXPECT_EQ(render_previous_turns(history, skip, excluded), render(thread(kept), 0, excluded)) << skip;
    }
  }
}

// The block's size and text for every count of turns left out, from one pass over the turns, are those of the
// block rendered with them left out, whatever the turns hold.
TEST(PreviousTurns, ThePiecesGiveTheRenderedBlockAndItsSize) {
  const auto made = [](std::string id, std::string user, std::vector<std::string> replies, bool completed = true) {
    turn::StoredTurn t;
    t.id = std::move(id);
    t.user_text = std::move(user);
    t.replies = std::move(replies);
    t.completed = completed;
    return t;
  };
  const auto edited = [](turn::StoredTurn t, std::string path, std::string old_text, std::string new_text) {
    wire::FileEditRecord change;
    change.path = std::move(path);
    change.old_content = std::move(old_text);
    change.new_content = std::move(new_text);
    change.kind = "edit";
    t.edits.push_back(std::move(change));
    return t;
  };
  std::vector<turn::StoredTurn> twelve_edited;
  for (int i = 1; i <= 12; ++i) {
    twelve_edited.push_back(edited(made("e" + std::to_string(i), "ask " + std::to_string(i), {"done"}),
                                   "f" + std::to_string(i), "old\n", "new\n"));
  }
  struct Case {
    std::string name;
    std::vector<turn::StoredTurn> turns;
    std::optional<std::string> exclude;
  };
  const std::vector<Case> cases = {
      {"no turns", {}, std::nullopt},
      {"plain turns", {made("a", "one", {"r1"}), made("b", "two", {"r2"}), made("c", "three", {"r3"})}, std::nullopt},
      {"a missing reply and a missing user text", {made("a", "one", {}), made("b", "", {"r2"}), made("c", "", {})},
       std::nullopt},
      {"the last piece's trailing white space",
       {made("a", "one", {"r1"}), made("b", "two", {"ends in space \n\t "}), made("c", "", {})}, std::nullopt},
      {"a white-space-only text", {made("a", "  \n ", {}), made("b", "two", {" \u3000"})}, std::nullopt},
      {"wide and ill-formed characters",
       {made("a", "caf\xc3\xa9 \xe2\x94\x81", {"\xff\xfe"}), made("b", "\xe2\x80\x83", {"x\xe2\x80\xa8"})},
       std::nullopt},
      {"the current turn stored among them", {made("a", "one", {"r1"}), made("live", "now", {"r"}), made("c", "3", {})},
       std::string(" live ")},
      {"the current turn last, with trailing white space",
       {made("a", "one", {"r1 "}), made("live", "now", {"r"})}, std::string("live")},
      {"a side interjection", [&] {
         std::vector<turn::StoredTurn> turns = {made("a", "one", {"r1"}), made("i", "aside", {"ok"})};
         turns[1].lite_interject = true;
         return turns;
       }(), std::nullopt},
      {"edits of the ten most recent completed turns", twelve_edited, std::nullopt},
      {"edits, with unfinished turns among them", [&] {
         std::vector<turn::StoredTurn> turns = twelve_edited;
         turns[3].completed = false;
         turns[10].completed = false;
         return turns;
       }(), std::string("e12")},
      {"an edit whose diff is empty, last", {made("a", "one", {"r"}), edited(made("b", "", {}), "same", "x", "x")},
       std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<const turn::StoredTurn*> turns;
    for (const turn::StoredTurn& t : c.turns) turns.push_back(&t);
    const PreviousTurnsPieces pieces(turns, c.exclude);
    EXPECT_EQ(pieces.turns(), turns.size()) << c.name;
    for (std::size_t skip = 0; skip <= turns.size() + 1; ++skip) {
      const std::string block = render_previous_turns(turns, skip, c.exclude);
      EXPECT_EQ(pieces.characters(skip), brain::count_scalar_values(block)) << c.name << ", " << skip << " left out";
      EXPECT_EQ(pieces.render(skip), block) << c.name << ", " << skip << " left out";
    }
  }
}

TEST(StoredTurnReaders, HistoryTurnsDropUnfinishedAndRoduzazedTurns) {
  Json driven = turn("d", {});
  driven["userMessage"] = {{"metadata", {{"roduzazedDriven", true}}}};
  Json not_driven = turn("n", {});
  not_driven["metadata"] = {{"roduzazedDriven", "true"}};
  const Json t = thread({turn("a", {}, false), driven, not_driven, turn("b", {}), turn("c", {}, false)});
  EXPECT_EQ(history_ids(t), (std::vector<std::string>{"a", "n", "b"}));
  EXPECT_EQ(history_ids(thread({turn("a", {}), driven})), (std::vector<std::string>{"a"}));
  EXPECT_TRUE(history_ids(Json::array()).empty());
}

TEST(StoredTurnReaders, MessagesAndReplies) {
  Json t = turn("t", {reply_event("first"), Json{{"type", "message"}, {"role", "assistant"}, {"content", "thought"},
                                                 {"metadata", {{"reasoning", true}}}},
                      reply_event("   "), Json{{"type", "message"}, {"role", "assistant"}, {"content", 5}}});
  using turn::read_stored_turn;
  EXPECT_EQ(read_stored_turn(t).last_reply(), "first");
  EXPECT_EQ(read_stored_turn(Json::object()).last_reply(), "");
  auto model_content = [](Json message) {
    return read_stored_turn(Json{{"userMessage", std::move(message)}}).user_text;
  };
  EXPECT_EQ(model_content(Json{{"content", "shown"}, {"metadata", {{"modelContent", "   "}}}}), "");
  EXPECT_EQ(model_content(Json{{"content", " shown "}, {"metadata", {{"modelContent", ""}}}}), "shown");
  EXPECT_EQ(read_stored_turn(Json::object()).user_text, "");
  Json marked = turn("m", {Json{{"type", "message"}, {"role", "user"}, {"metadata", {{"liteInterject", true}}}}});
  EXPECT_TRUE(read_stored_turn(marked).lite_interject);
  EXPECT_FALSE(read_stored_turn(turn("x", {user_event("hi")})).lite_interject);
}

}  // namespace
}  // namespace quorvex::tools
