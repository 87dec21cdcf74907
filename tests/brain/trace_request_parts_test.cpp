#include "brain/trace_request_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brain/model_call_traces.h"
#include "brain/trace_store_bound.h"
#include "brain/trace_request_sharing.h"
#include "brain/turn_upsert.h"
#include "records/request_trace_keys.h"
#include "records/trace_part_id.h"
#include "testing/brain_store_fixture.h"

namespace quorvex::brain {
namespace {

std::string text_of(const Json& value) {
  auto text = to_json_text(value);
  EXPECT_TRUE(text.ok()) << text.error();
  return text.ok() ? *text : std::string();
}

Json message(const std::string& role, const std::string& content) {
  return Json{{"role", role}, {"content", content}};
}

// A coding trace as a wake leaves it: the request it sent and the reply.
Json wake_trace(const Json& messages, int iteration) {
  Json trace = Json::object();
  trace["actor"] = "coding";
  trace["iteration"] = iteration;
  trace["messageCount"] = messages.size();
  trace["rawRequestBody"] = Json{{"model", "vendor/model"},
                                 {"stream", true},
                                 {"temperature", 0.2},
                                 {"tools", Json::array({Json{{"type", "function"},
                                                             {"function", {{"name", "workspace_query"},
                                                                           {"parameters", {{"type", "object"}}}}}}})},
                                 {"messages", messages}};
  trace["response"] = Json{{"model", "vendor/model"},
                           {"content", "answer " + std::to_string(iteration)},
                           {"usage", {{"prompt_tokens", 100 + iteration}, {"completion_tokens", 10}}}};
  trace["content"] = "answer " + std::to_string(iteration);
  return trace;
}

class TraceRequestPartsTest : public quorvex::testing::BrainStoreTest {
 protected:
  void SetUp() override { add_thread_with_turns("th", {"T", "OLD"}); }

  void write(const std::string& turn, const Json& traces, const SentMessageTexts* sent = nullptr) {
    auto written = replace_turn_model_call_traces(db(), turn, &traces, sent);
    ASSERT_TRUE(written.ok()) << written.error();
  }

  // The rows as the writer before the parts wrote them: the same columns, the whole object in
  // trace_json.
  void write_whole(const std::string& turn, const Json& traces) {
    write(turn, traces);
    auto update = db().prepare(
        "UPDATE model_call_traces SET trace_json = ?, request_parts_json = NULL WHERE storage_id = ?");
    ASSERT_TRUE(update.ok()) << update.error();
    for (std::size_t i = 0; i < traces.size(); ++i) {
      update->reset();
      ASSERT_TRUE(update->bind(1, text_of(traces[i])).ok());
      ASSERT_TRUE(update->bind(2, turn + ":" + std::to_string(i)).ok());
      ASSERT_TRUE(update->run().ok());
    }
  }

  std::int64_t parts() { return count("SELECT COUNT(*) FROM model_call_trace_parts"); }
};

// Requests of every shape a trace holds, with lists long enough to be cut over several levels.
Json request_cases() {
  Json long_list = Json::array();
  for (int i = 0; i < 2000; ++i) long_list.push_back(message(i % 2 == 0 ? "user" : "assistant", "line " + std::to_string(i)));
  Json repeated = Json::array();
  for (int i = 0; i < 70; ++i) repeated.push_back(message("user", "again"));
  Json odd = Json::array({nullptr, 7, -2.5, "text", Json::array({1, Json::array()}), Json::object(),
                          Json{{"role", "tool"}, {"tool_call_id", "c1"}, {"content", "ünïcødé \u2028 \"quoted\"\n"}},
                          Json{{"role", "assistant"},
                               {"content", Json::array({Json{{"type", "text"},
                                                             {"text", "cached"},
                                                             {"cache_control", {{"type", "ephemeral"}}}}})},
                               {"tool_calls", Json::array({Json{{"id", "c1"},
                                                                {"function", {{"name", "f"}, {"arguments", "{}"}}}}})}}});
  Json cases = Json::array();
  cases.push_back(wake_trace(Json::array({message("system", "You code."), message("user", "Hi")}), 1));
  cases.push_back(wake_trace(long_list, 2));
  cases.push_back(wake_trace(repeated, 3));
  cases.push_back(wake_trace(odd, 4));
  cases.push_back(wake_trace(Json::array(), 5));
  // A side call's request, and a failure's copy of the last request beside its own fields.
  cases.push_back(Json{{"actor", "side"},
                       {"requestBody", {{"model", "m"}, {"messages", Json::array({message("user", "Summarise")})}}},
                       {"response", {{"model", "m"}, {"content", "{}"}}}});
  cases.push_back(Json{{"error", "stopped"},
                       {"requestBody", {{"model", "m"}, {"messages", long_list}}},
                       {"rawRequestBody", {{"messages", Json::array({message("user", "both")})}}}});
  // Members that are not request bodies with a message list stay in the object as they are.
  cases.push_back(Json{{"rawRequestBody", "a text"}, {"requestBody", {{"model", "m"}, {"messages", "none"}}}});
  cases.push_back(Json{{"requestBody", {{"model", "m"}}}, {"messages", long_list}});
  cases.push_back(Json::array({1, 2}));
  return cases;
}

TEST_F(TraceRequestPartsTest, ReadBackIsByteForByteWhatTheWholeObjectGave) {
  const Json cases = request_cases();
  write("T", cases);
  write_whole("OLD", cases);
  const Json parted = load_turn_model_call_traces(db(), "T");
  const Json whole = load_turn_model_call_traces(db(), "OLD");
  ASSERT_EQ(parted.size(), cases.size());
  ASSERT_EQ(whole.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    EXPECT_EQ(text_of(parted[i]), text_of(whole[i]));
    for (const char* member : {"rawRequestBody", "requestBody"}) {
      if (!cases[i].is_object() || !cases[i].contains(member)) continue;
      EXPECT_EQ(text_of(parted[i][member]), text_of(cases[i][member])) << member;
    }
  }
  // The request bodies went to parts; what stayed in the rows is the rest of each object.
  EXPECT_EQ(count("SELECT COUNT(*) FROM model_call_traces WHERE turn_id = 'T' AND request_parts_json IS NOT NULL"),
            7);
  // (The last object's top-level "messages" is no request member and stays.)
  EXPECT_EQ(count("SELECT COUNT(*) FROM model_call_traces WHERE turn_id = 'T' AND trace_json LIKE '%line 1999%'"), 1);
  EXPECT_EQ(count("SELECT MAX(level) FROM model_call_trace_parts"), 2);
}

TEST_F(TraceRequestPartsTest, ListsThatShareMessagesShareTheirParts) {
  Json messages = Json::array({message("system", "You code.")});
  for (int i = 0; i < 1000; ++i) messages.push_back(message("user", "step " + std::to_string(i)));
  write("T", Json::array({wake_trace(messages, 1)}));
  const std::int64_t first = parts();
  EXPECT_EQ(first, 1 + 1001 + count("SELECT COUNT(*) FROM model_call_trace_parts WHERE level > 0"));

  // One more message at the end, and the same list again with one message changed in its middle:
  // each costs its new message and a few runs.
  Json longer = messages;
  longer.push_back(message("assistant", "done"));
  Json changed = messages;
  changed[500] = message("user", "step 500, edited");
  write("T", Json::array({wake_trace(messages, 1), wake_trace(longer, 2), wake_trace(changed, 3)}));
  EXPECT_LE(parts() - first, 2 + 2 * 4);
  const Json loaded = load_turn_model_call_traces(db(), "T");
  ASSERT_EQ(loaded.size(), 3u);
  EXPECT_EQ(text_of(loaded[1]["rawRequestBody"]["messages"]), text_of(longer));
  EXPECT_EQ(text_of(loaded[2]["rawRequestBody"]["messages"]), text_of(changed));
}

TEST_F(TraceRequestPartsTest, AMissingOrForeignPartFailsTheRead) {
  Json messages = Json::array();
  for (int i = 0; i < 40; ++i) messages.push_back(message("user", "m" + std::to_string(i)));
  write("T", Json::array({wake_trace(messages, 1)}));
  ASSERT_EQ(load_turn_model_call_traces(db(), "T").size(), 1u);
  exec("UPDATE model_call_trace_parts SET level = 0 WHERE level = 1");
  EXPECT_EQ(load_turn_model_call_traces(db(), "T"), Json::array());
  exec("DELETE FROM model_call_trace_parts");
  EXPECT_EQ(load_turn_model_call_traces(db(), "T"), Json::array());
}

TEST_F(TraceRequestPartsTest, UnreferencedPartsGoAndSharedOnesStay) {
  Json one = Json::array({message("user", "only in one")});
  Json both = Json::array({message("user", "in both")});
  write("T", Json::array({wake_trace(both, 1)}));
  write("OLD", Json::array({wake_trace(one, 1), wake_trace(both, 2)}));
  const std::int64_t before = parts();
  exec("UPDATE model_call_traces SET request_parts_json = NULL WHERE storage_id = 'OLD:0'");
  ASSERT_TRUE(delete_unreferenced_trace_parts(db()).ok());
  EXPECT_EQ(parts(), before - 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM model_call_trace_parts WHERE body LIKE '%only in one%'"), 0);
  EXPECT_EQ(load_turn_model_call_traces(db(), "T")[0]["rawRequestBody"]["messages"], both);
}

// A turn's own requests name each message by the part id of the text it was sent as and hand the texts over
// beside the traces: the store keeps those texts as the parts an object of the same text makes, and reads them
// back as the objects they write; a string message of an unmarked body stays a string.
TEST_F(TraceRequestPartsTest, MessagesGivenByTheirPartIdsShareTheirPartsAndReadBackAsObjects) {
  Json objects = Json::array({message("system", "You code."),
                              Json{{"role", "tool"}, {"tool_call_id", "c1"}, {"content", "ünïcødé \u2028 \"q\"\n"}},
                              Json{{"role", "assistant"}, {"content", nullptr},
                                   {"tool_calls", Json::array({Json{{"id", "c1"},
                                                                    {"function", {{"name", "f"}, {"arguments", "{}"}}}}})}}});
  for (int i = 0; i < 60; ++i) objects.push_back(message("user", "step " + std::to_string(i)));
  SentMessageTexts sent;
  auto sent_trace = [&](const Json& list, int iteration) {
    Json ids = Json::array();
    for (const Json& each : list) {
      auto text = std::make_shared<const std::pmr::string>(text_of(each));
      ids.push_back(trace_part_id(0, *text));
      sent.emplace(ids.back().get<std::string>(), std::move(text));
    }
    Json trace = wake_trace(ids, iteration);
    trace["rawRequestBody"][kMessagesAsPartIds] = true;
    return trace;
  };
  write("OLD", Json::array({wake_trace(objects, 1)}));
  const std::int64_t before = parts();

  // Two requests of one turn, the earlier sharing its list with the later one while the turn runs.
  Json longer = objects;
  longer.push_back(message("assistant", "done"));
  std::vector<Json> traces{sent_trace(objects, 1), sent_trace(longer, 2)};
  share_turn_request_messages(traces);
  ASSERT_TRUE(shares_request_list(traces[0]));
  write("T", Json(traces), &sent);
  // Only the new message, the head of the marked body and the runs along the change are new.
  EXPECT_LE(parts() - before, 1 + 2 + 2);
  const Json loaded = load_turn_model_call_traces(db(), "T");
  ASSERT_EQ(loaded.size(), 2u);
  const Json old = load_turn_model_call_traces(db(), "OLD");
  EXPECT_EQ(text_of(loaded[0]["rawRequestBody"]), text_of(old[0]["rawRequestBody"]));
  EXPECT_EQ(text_of(loaded[1]["rawRequestBody"]["messages"]), text_of(longer));
  EXPECT_FALSE(loaded[1]["rawRequestBody"].contains(kMessagesAsPartIds));

  Json unmarked = wake_trace(Json::array({"not an object", message("user", "hi")}), 3);
  write("T", Json::array({unmarked}));
  EXPECT_EQ(load_turn_model_call_traces(db(), "T")[0]["rawRequestBody"]["messages"][0], "not an object");
}

// The writer of the sent texts names each one as it writes it; the store keeps each text under the name its
// request gives, and a request that names a message by no well-formed id, or by one whose text it was not
// given, is not stored.
TEST_F(TraceRequestPartsTest, SentTextsAreStoredUnderTheIdsTheirRequestGives) {
  Json texts = Json::array();
  Json ids = Json::array();
  SentMessageTexts sent;
  for (int i = 0; i < 40; ++i) {
    texts.push_back(text_of(message(i % 2 == 0 ? "user" : "assistant", "step " + std::to_string(i))));
    ids.push_back(trace_part_id(0, texts.back().get<std::string>()));
    sent.emplace(ids.back().get<std::string>(), std::make_shared<const std::pmr::string>(texts.back().get<std::string>()));
  }
  auto trace_with = [&](const Json& names) {
    Json trace = wake_trace(names, 1);
    trace["rawRequestBody"][kMessagesAsPartIds] = true;
    return trace;
  };
  auto stored_parts = [&] {
    std::vector<std::string> rows;
    auto select = db().prepare("SELECT id || ' ' || level || ' ' || body FROM model_call_trace_parts ORDER BY id");
    EXPECT_TRUE(select.ok());
    while (select.ok() && *select->step()) rows.push_back(select->column_text(0));
    return rows;
  };
  auto store_alone = [&](const Json& trace, const SentMessageTexts* given) {
    EXPECT_TRUE(db().exec("DELETE FROM model_call_trace_parts").ok());
    const Json traces = Json::array({trace});
    return replace_turn_model_call_traces(db(), "T", &traces, given);
  };

  Json objects = Json::array();
  for (const Json& text : texts) objects.push_back(Json::parse(text.get<std::string>()));
  ASSERT_TRUE(store_alone(wake_trace(objects, 1), nullptr).ok());
  const std::vector<std::string> named_by_the_store = stored_parts();
  const Json read_back = load_turn_model_call_traces(db(), "T")[0];
  ASSERT_TRUE(store_alone(trace_with(ids), &sent).ok());
  EXPECT_EQ(stored_parts(), named_by_the_store);
  EXPECT_EQ(text_of(load_turn_model_call_traces(db(), "T")[0]), text_of(read_back));
  // A run's body is the compact JSON text of its ids.
  auto runs = db().prepare("SELECT body FROM model_call_trace_parts WHERE level = 1");
  ASSERT_TRUE(runs.ok());
  std::size_t run_count = 0;
  while (*runs->step()) {
    const std::string body = runs->column_text(0);
    EXPECT_EQ(text_of(Json::parse(body)), body);
    ++run_count;
  }
  EXPECT_GT(run_count, 0u);

  // Well-formed names are taken as given: each text is stored under the name its request gives.
  Json other = Json::array();
  SentMessageTexts renamed;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::string id = std::to_string(1000 + i);
    other.push_back(std::string(kTracePartIdDigits - id.size(), 'f') + id);
    renamed.emplace(other.back().get<std::string>(), sent.at(ids[i].get<std::string>()));
  }
  ASSERT_TRUE(store_alone(trace_with(other), &renamed).ok());
  const std::vector<std::string> rows = stored_parts();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string row = other[i].get<std::string>() + " 0 " + texts[i].get<std::string>();
    EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << row;
  }
  EXPECT_EQ(text_of(load_turn_model_call_traces(db(), "T")[0]), text_of(read_back));

  // Names that are no ids, or whose texts were not given: the request is not stored.
  Json upper = ids;
  upper[3] = std::string(kTracePartIdDigits, 'A');
  Json not_text = ids;
  not_text[5] = 7;
  SentMessageTexts short_of_one = sent;
  short_of_one.erase(ids[7].get<std::string>());
  EXPECT_FALSE(store_alone(trace_with(upper), &sent).ok());
  EXPECT_FALSE(store_alone(trace_with(not_text), &sent).ok());
  EXPECT_FALSE(store_alone(trace_with(ids), &short_of_one).ok());
  EXPECT_FALSE(store_alone(trace_with(ids), nullptr).ok());
}

// A long turn's traces written together, from the last back, hold the same rows as each trace written
// alone into a store without parts: the same request_parts_json and, over all of them, the same parts. The
// lists grow by a round each and most end with a seat that changes every round; one trace changes an early
// message, so that its list shares only the first message with the one before it. Lists long enough to be
// cut over two levels; messages given by their part ids and as objects, and the traces given the other way
// round too (each list written before a longer one).
TEST_F(TraceRequestPartsTest, ATurnsTracesWrittenTogetherHoldWhatEachWrittenAloneHolds) {
  struct Case {
    bool as_part_ids;
    bool shortest_written_first;
  };
  for (const auto [as_part_ids, shortest_written_first] :
       {Case{true, false}, Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(std::string(as_part_ids ? "part ids" : "objects") + (shortest_written_first ? ", growing" : ""));
    SentMessageTexts sent;
    Json conversation = Json::array({message("system", "You code."), message("user", "start")});
    Json traces = Json::array();
    for (int round = 0; round < 80; ++round) {
      for (int i = 0; i < 4; ++i) {
        conversation.push_back(message(i % 2 == 0 ? "assistant" : "tool", "round " + std::to_string(round) +
                                                                              " piece " + std::to_string(i)));
      }
      Json list = conversation;
      if (round == 50) list[1] = message("user", "start, said again");
      if (round % 3 != 0) list.push_back(message("system", "seat " + std::to_string(round)));
      if (!as_part_ids) {
        traces.push_back(wake_trace(list, round));
        continue;
      }
      Json ids = Json::array();
      for (const Json& each : list) {
        auto text = std::make_shared<const std::pmr::string>(text_of(each));
        ids.push_back(trace_part_id(0, *text));
        sent.emplace(ids.back().get<std::string>(), std::move(text));
      }
      Json trace = wake_trace(ids, round);
      trace["rawRequestBody"][kMessagesAsPartIds] = true;
      traces.push_back(std::move(trace));
    }
    // The writer stores a turn's traces from the last back.
    if (shortest_written_first) std::reverse(traces.begin(), traces.end());
    const auto part_rows = [&] {
      std::vector<std::string> rows;
      auto select = db().prepare("SELECT id || ' ' || level || ' ' || body FROM model_call_trace_parts");
      EXPECT_TRUE(select.ok());
      while (select.ok() && *select->step()) rows.push_back(select->column_text(0));
      std::sort(rows.begin(), rows.end());
      return rows;
    };
    const auto parts_named = [&] {
      return rows("SELECT request_parts_json FROM model_call_traces WHERE turn_id = 'T' ORDER BY trace_index");
    };
    const SentMessageTexts* given = as_part_ids ? &sent : nullptr;

    ASSERT_TRUE(db().exec("DELETE FROM model_call_trace_parts").ok());
    write("T", traces, given);
    const std::vector<std::string> together = part_rows();
    const Json named_together = parts_named();
    EXPECT_GT(count("SELECT COUNT(*) FROM model_call_trace_parts WHERE level = 2"), 0);

    std::vector<std::string> alone;
    Json named_alone = Json::array();
    for (const Json& trace : traces) {
      ASSERT_TRUE(db().exec("DELETE FROM model_call_trace_parts").ok());
      write("T", Json::array({trace}), given);
      const std::vector<std::string> rows = part_rows();
      alone.insert(alone.end(), rows.begin(), rows.end());
      named_alone.push_back(parts_named()[0]);
    }
    std::sort(alone.begin(), alone.end());
    alone.erase(std::unique(alone.begin(), alone.end()), alone.end());
    EXPECT_EQ(together, alone);
    EXPECT_EQ(named_together, named_alone);
  }
}

// 200 turns of one chat as the host writes them (one upsert each, a tool round and a closing
// call per turn), the conversation growing every turn and its context seat near the end changing
// every turn: what the store holds grows by about the same each turn, while the requests the
// traces name grow with the conversation.
TEST_F(TraceRequestPartsTest, AGrowingChatsTracesGrowLinearly) {
  const std::string system(1000, 's');
  const std::string result(400, 'r');
  Json conversation = Json::array({message("system", system)});
  std::int64_t conversation_bytes = static_cast<std::int64_t>(text_of(conversation[0]).size());
  std::vector<std::int64_t> stored;  // trace bytes after each turn
  std::int64_t request_bytes = 0;    // about what whole requests would have held
  for (int turn = 0; turn < 200; ++turn) {
    const std::string call = "c" + std::to_string(turn);
    const Json asked = message("user", "question " + std::to_string(turn));
    const Json seat = message("system", "Context seat: turn " + std::to_string(turn) + ", files in play.");
    const Json called = Json{{"role", "assistant"}, {"tool_calls", Json::array({Json{{"id", call}}})}};
    const Json answered = Json{{"role", "tool"}, {"tool_call_id", call}, {"content", result}};
    conversation.push_back(asked);
    Json first = conversation;
    first.push_back(seat);
    Json second = first;
    second.push_back(called);
    second.push_back(answered);
    Json turn_record = Json{{"id", "turn-" + std::to_string(turn)},
                            {"userMessage", {{"content", "question " + std::to_string(turn)}}},
                            {"modelCallTraces", Json::array({wake_trace(first, 1), wake_trace(second, 2)})}};
    auto upserted = upsert_brain_turn(store(), "chat", turn_record);
    ASSERT_TRUE(upserted.ok()) << upserted.error();

    const Json answer = message("assistant", "answer " + std::to_string(turn));
    const std::int64_t seat_bytes = static_cast<std::int64_t>(text_of(seat).size());
    const std::int64_t round_bytes = static_cast<std::int64_t>(text_of(called).size() + text_of(answered).size());
    conversation_bytes += static_cast<std::int64_t>(text_of(asked).size());
    request_bytes += 2 * (conversation_bytes + seat_bytes) + round_bytes;
    conversation_bytes += round_bytes + static_cast<std::int64_t>(text_of(answer).size());
    conversation.push_back(called);
    conversation.push_back(answered);
    conversation.push_back(answer);
    auto bytes = model_call_trace_bytes(db());
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    stored.push_back(*bytes);
  }
  // The counter the triggers keep is the sum of what the store holds.
  EXPECT_EQ(stored.back(), count("SELECT (SELECT SUM(length(CAST(trace_json AS BLOB)) + "
                                 "COALESCE(length(CAST(request_parts_json AS BLOB)), 0)) FROM model_call_traces) + "
                                 "(SELECT SUM(length(CAST(body AS BLOB))) FROM model_call_trace_parts)"));
  const std::int64_t early = (stored[59] - stored[9]) / 50;  // a turn of turns 11 to 60
  const std::int64_t late = (stored[199] - stored[149]) / 50;  // a turn of turns 151 to 200
  EXPECT_LT(late, early + early / 2) << "early " << early << " per turn, late " << late;
  // Linear: the conversation once, and beyond it at most 2 KiB a trace (its own object, its ids
  // and its new runs), far below the requests.
  EXPECT_LT((stored.back() - conversation_bytes) / 400, 2048) << stored.back() << " " << conversation_bytes;
  EXPECT_GT(request_bytes, 20 * stored.back()) << request_bytes << " " << stored.back();
  // Each request still reads back whole.
  const Json last = load_turn_model_call_traces(db(), "turn-199");
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last[1]["rawRequestBody"]["messages"].size(), conversation.size());
  EXPECT_EQ(last[1]["rawRequestBody"]["messages"].back()["tool_call_id"], "c199");
}

}  // namespace
}  // namespace quorvex::brain
