#include "agent/turn/rounds/tool_exchange_compaction.h"

#include <gtest/gtest.h>

#include "agent/core/tool_result.h"
#include "llm/message_wire_text.h"

namespace quorvex::turn {
namespace {

namespace receipt = tools::wire::receipt;
using Ids = std::vector<std::string>;

llm::ProviderChatMessage assistant(std::string text, std::vector<std::pair<std::string, std::string>> calls) {
  std::vector<llm::ProviderToolCall> tool_calls;
  for (auto& [id, arguments] : calls) {
    llm::ProviderToolCall call;
    call.id = id;
    call.function = {"tool_" + id, arguments};
    tool_calls.push_back(std::move(call));
  }
  return llm::new_assistant_tool_calls_message(std::move(text), std::move(tool_calls));
}

llm::ProviderChatMessage result(std::string id, std::string text = "") {
  return llm::new_tool_result_message(id, text.empty() ? "result of " + id : std::move(text));
}

// "a:c1,c2" for an assistant message with calls, "t:c1" for a tool message, "u" and so on for the rest.
Ids compaction_shape(const std::vector<llm::ProviderChatMessage>& wire) {
  Ids out;
  for (const auto& message : wire) {
    if (message.role == "assistant" && message.tool_calls) {
      std::string line = "a:";
      for (const auto& call : *message.tool_calls) line += (line.size() > 2 ? "," : "") + call.id;
      out.push_back(line);
    } else if (message.role == "tool") {
      out.push_back("t:" + message.tool_call_id.value_or(""));
    } else {
      out.push_back(message.role + ":" + message.content);
    }
  }
  return out;
}

TEST(CompactToolExchanges, RemovesCallsAndTheirResults) {
  std::vector<llm::ProviderChatMessage> wire = {
      assistant("reading", {{"c1", "{}"}, {"c2", "{}"}, {"c3", "{}"}}), result("c1"), result("c2"), result("c3"),
      assistant("only one", {{"c4", "{}"}}), result("c4"),
      llm::new_chat_message("user", "hi"), result("c2"),  // a stray result of a removed call
  };
  CallsById calls = {{"c2", {receipt::PlainText{"x"}}}, {"c1", {receipt::PlainText{"y"}}}};
  Ids called = {"c1", "c2", "c4"};
  CompactedGroups groups = {{"c2"}, {"c1", "c4"}};
  compact_tool_exchanges(wire, calls, called, groups, {"c2", "c4"});
  EXPECT_EQ(compaction_shape(wire), (Ids{"a:c1,c3", "t:c1", "t:c3", "user:hi"}));
  EXPECT_EQ(wire[0].content, "reading");
  EXPECT_FALSE(calls.contains("c2"));
  EXPECT_EQ(called, (Ids{"c1"}));
  EXPECT_EQ(groups, (CompactedGroups{{"c1"}}));
}

// Every earlier round stays in the conversation: a live terminal run or a successful query removes no
// earlier exchange.
TEST(SettleToolRoundWires, KeepsEveryEarlierExchangeOnceAndInOrder) {
  const auto fresh_wire = [] {
    return std::vector<llm::ProviderChatMessage>{assistant("", {{"t1", "{}"}}), result("t1"),
                                                 assistant("", {{"t2", "{}"}}), result("t2"),
                                                 assistant("", {{"q1", "{}"}}), result("q1")};
  };
  const CallsById recorded = {{"t1", {receipt::TerminalSeatedPaths{{"/a"}}}},
                              {"t2", {receipt::Ran{"npm test", "", "", false, 4}, receipt::TerminalSeatedPaths{}}},
                              {"q1", {receipt::QueryPaths{{"/a"}}}}};
  struct Case {
    const char* what;
    Json output;
    Ids left;
  };
  const std::vector<Case> cases = {
      {"live terminal", Json::parse(R"({"results":[{"wireKind":"terminal"}]})"),
       {"a:t1", "t:t1", "a:t2", "t:t2", "a:q1", "t:q1"}},
      {"rejected terminal", Json::parse(R"({"results":[{"wireKind":"terminal","rejected":true}]})"),
       {"a:t1", "t:t1", "a:t2", "t:t2", "a:q1", "t:q1"}},
      {"successful query", Json::parse(R"({"results":[{"wireKind":"query","error":"  "}]})"),
       {"a:t1", "t:t1", "a:t2", "t:t2", "a:q1", "t:q1"}},
      {"failed query", Json::parse(R"({"results":[{"wireKind":"query","error":"index missing"}]})"),
       {"a:t1", "t:t1", "a:t2", "t:t2", "a:q1", "t:q1"}},
  };
  for (const Case& c : cases) {
    auto wire = fresh_wire();
    CallsById calls = recorded;
    Ids called;
    CompactedGroups groups;
    settle_tool_round_wires(tools::tool_results_from_json(c.output["results"].get<std::vector<Json>>()), wire, calls,
                            called, groups, {}, true);
    EXPECT_EQ(compaction_shape(wire), c.left) << c.what;
  }
}

TEST(PruneToolExchanges, SummarisesRecordedExchanges) {
  const std::string bulky = R"({"path":"a.ts","content":"BIG","edits":[{"path":"a.ts","replacement_text":"R"}]})";
  const auto wire_of = [&] {
    return std::vector<llm::ProviderChatMessage>{
        assistant("", {{"r1", R"({"paths":["a.ts"]})"}}), result("r1", "###### FILE ..."),
        assistant("", {{"e1", bulky}, {"m1", R"({"text":"T"})"}}), result("e1"), result("m1"),
        assistant("half", {{"x1", "{}"}, {"x2", "{}"}}), result("x1"), result("x2"),
        assistant("", {{"n1", "{}"}}), result("n1"),
        assistant("said something", {{"n2", "{}"}}), result("n2")};
  };
  const CallsById calls = {{"r1", {receipt::ReadIntoCurrentVersions{{"/a.ts"}}}},
                           {"e1", {receipt::Edited{{"/a.ts"}}}},
                           {"m1", {receipt::McpCall{"MCP docs.search", "", false, 0}}},
                           {"x1", {receipt::PlainText{"one"}}},
                           {"n1", {receipt::NothingToReport{}}},
                           {"n2", {receipt::NothingToReport{}}}};
  {
    auto wire = wire_of();
    CompactedGroups groups;
    prune_tool_exchanges(wire, calls, {}, groups, true);
    // The read stays whole; the edit stays whole but the MCP call beside it is summarised with its arguments
    // stripped; the half-recorded exchange is left alone; nothing-to-report calls keep their own messages.
    EXPECT_EQ(compaction_shape(wire), (Ids{"a:r1", "t:r1", "a:e1,m1", "t:e1", "t:m1", "a:x1,x2", "t:x1", "t:x2",
                                           "a:n1", "t:n1", "a:n2", "t:n2"}));
    EXPECT_EQ(wire[1].content, "###### FILE ...");
    EXPECT_EQ(wire[2].tool_calls->at(0).function.arguments, bulky);
    EXPECT_EQ(wire[2].tool_calls->at(1).function.arguments, "{}");
    EXPECT_EQ(wire[4].content, "\u2713 MCP docs.search");
    EXPECT_EQ(groups, (CompactedGroups{{"r1"}, {"e1", "m1"}, {"n1"}, {"n2"}}));
    // Done exchanges are never pruned again.
    auto again = wire;
    prune_tool_exchanges(again, calls, {}, groups, true);
    EXPECT_EQ(compaction_shape(again), compaction_shape(wire));
    EXPECT_EQ(groups.size(), 4u);
  }
  {
    auto wire = wire_of();
    CompactedGroups groups;
    prune_tool_exchanges(wire, calls, {}, groups, false);
    EXPECT_EQ(wire[1].content, "\u2713 Read into CURRENT VERSIONS: /a.ts");
    EXPECT_EQ(wire[3].content, "\u2713 Edited: /a.ts");
    EXPECT_EQ(wire[2].tool_calls->at(0).function.arguments, bulky);  // kept whole without the seated-file flag
  }
}

// A pruned exchange whose calls keep their arguments keeps the text written for it; one whose arguments were
// stripped, or whose result was summarised, is written again. Each text left reads as its message written afresh.
TEST(PruneToolExchanges, KeepsTheWrittenTextOfCallsLeftAsTheyWere) {
  const std::string bulky = R"({"path":"a.ts","content":"BIG"})";
  const llm::WireDialect dialect = llm::wire_dialect("vendor/model", true);
  const CallsById calls = {{"q1", {receipt::QueryPaths{{"/a.ts"}}}},
                           {"m1", {receipt::McpCall{"MCP docs.search", "", false, 0}}},
                           {"p1", {receipt::PlainText{"one"}}}};
  for (const bool seated_files : {true, false}) {
    std::vector<llm::ProviderChatMessage> wire = {
        assistant("", {{"q1", bulky}}), result("q1"), assistant("", {{"m1", bulky}}), result("m1"),
        assistant("", {{"p1", R"({"path":"b.ts"})"}}), result("p1")};
    std::vector<const llm::KeptWireText*> before;
    for (const auto& message : wire) before.push_back(&llm::kept_wire_text(message, "vendor/model", dialect));
    CompactedGroups groups;
    prune_tool_exchanges(wire, calls, {}, groups, seated_files);
    ASSERT_EQ(compaction_shape(wire), (Ids{"a:q1", "t:q1", "a:m1", "t:m1", "a:p1", "t:p1"})) << seated_files;
    // The query's and the plain call's arguments stay (nothing bulky in the plain one); the MCP call's are
    // stripped only with seated files.
    EXPECT_EQ(wire[0].kept_wire.get(), before[0]) << seated_files;
    EXPECT_EQ(wire[2].kept_wire.get() == before[2], !seated_files) << seated_files;
    EXPECT_EQ(wire[2].tool_calls->at(0).function.arguments, seated_files ? R"({"path":"a.ts"})" : bulky);
    EXPECT_EQ(wire[4].kept_wire.get(), before[4]) << seated_files;
    EXPECT_EQ(wire[3].kept_wire, nullptr) << seated_files;  // summarised
    for (const auto& message : wire) {
      llm::ProviderChatMessage fresh = message;
      fresh.kept_wire.reset();
      EXPECT_EQ(llm::kept_wire_text(message, "vendor/model", dialect).text,
                llm::kept_wire_text(fresh, "vendor/model", dialect).text)
          << seated_files << " " << message.content;
    }
  }
}

TEST(RefreshCompactedToolMessages, KeepsExpiredAsTheyAreAndAgesTheRest) {
  std::vector<llm::ProviderChatMessage> wire = {assistant("", {{"b1", "{}"}}), result("b1"),
                                                assistant("", {{"r1", "{}"}}), result("r1", "long research text")};
  wire[3].metadata = Json{{"/a.ts", "v1"}};
  CallsById calls = {{"b1", {receipt::BrowserAction{"\u2713 Clicked", 0}, receipt::NothingToReport{}}},
                     {"r1", {receipt::Researched{{"q"}, "the findings", 1}}}};
  Ids called = {"b1", "r1"};
  CompactedGroups groups = {{"b1"}, {"r1"}};
  const std::string clicked = wire[1].content;
  refresh_compacted_tool_messages(wire, calls, called, {}, groups, true);
  // The expired browser round stays with the text it had.
  EXPECT_EQ(compaction_shape(wire), (Ids{"a:b1", "t:b1", "a:r1", "t:r1"}));
  EXPECT_EQ(groups, (CompactedGroups{{"b1"}, {"r1"}}));
  EXPECT_EQ(wire[1].content, clicked);
  EXPECT_NE(wire[3].content.find("the findings"), std::string::npos);
  EXPECT_FALSE(wire[3].metadata.has_value());
  EXPECT_EQ(std::get<receipt::Researched>(calls.at("r1")[0]).detail_level, 0);
  refresh_compacted_tool_messages(wire, calls, called, {}, groups, true);
  EXPECT_EQ(wire[3].content.find("the findings"), std::string::npos);
}

TEST(StripBulkyArguments, RemovesTextFieldsWhereTheyNest) {
  EXPECT_EQ(strip_bulky_arguments(
                R"({"path":"a","content":"x","text":"t","arguments":{"exact_text":"e","keep":1},)"
                R"("actions":[{"payloads":[{"replacement_text":"r","id":2}]}],"other":{"content":"stays"}})"),
            R"({"actions":[{"payloads":[{"id":2}]}],"arguments":{"keep":1},"other":{"content":"stays"},"path":"a"})");
  EXPECT_EQ(strip_bulky_arguments("{cut"), "{cut");
}

TEST(NextMoveNudge, TakesSlotTen) {
  std::vector<llm::ProviderChatMessage> messages = {llm::new_chat_message("user", "hi")};
  seat_next_move_nudge(messages, "(first date)");
  seat_next_move_nudge(messages, "(second date)");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].content,
            "(second date)\n--- Next move ---\nIf you have delivered the user's request, return with no tool "
            "calls. Otherwise, your next action should be the minimum next batch of tool calls to advance toward "
            "or deliver the user's request in the architecturally cleanest way.");
  EXPECT_EQ(messages[1].role, "system");
  EXPECT_EQ(messages[1].context_slot, 10);
}

}  // namespace
}  // namespace quorvex::turn
