// What a chat's turns send the page, held to the records the page's generated module types it by: over two
// turns of several rounds in one chat, with a restart of the host between, every notice and request is its
// event record, every feed record is its envelope and a delta, each described delta reads as its record and writes back the very members it came
// with, and each edit approval request's body is the turn's request metadata with the ask. A key a writer
// adds that its record does not name fails here, as it would go untyped on the page.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "agent/core/host_turn_request.h"
#include "agent/feed/feed_record.h"
#include "agent/feed/host_turn_context.h"
#include "agent/feed/host_turn_feed_records.h"
#include "agent/tools/edit/edit_approval_ask.h"
#include "records/record_json.h"
#include "testing/host_turn_fixture.h"

namespace quorvex::app {
namespace {

using testing::ReplyScript;
using testing::TurnEvents;

// The value read as the record and written back: what the page's type of it shows.
template <class T>
Json as_record(const Json& value) {
  const Result<T> read = records::read_from_value<T>(value);
  if (!read.ok()) return Json{{"unreadable", read.error()}};
  return records::to_json_value(read.value());
}

// The members of an object but the named ones.
Json without(Json value, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) value.erase(key);
  return value;
}

template <class T>
std::set<std::string> keys_of() {
  std::set<std::string> keys;
  for (const auto& field : describe(records::Tag<T>{}).fields()) keys.insert(field.key);
  return keys;
}

Json edit_call(const std::string& from, const std::string& to) {
  return Json{{"edits", Json::array({Json{{"path", "src/app.ts"}, {"exact_text_to_replace", from},
                                          {"replacement_text", to}}})}};
}

class PageRecordsTurn : public testing::HostTurnTest {
 protected:
  void SetUp() override {
    write_project_file("src/app.ts", "export const total = 1;\n");
    bind();
  }
  void bind() {
    testing::answer_value(
        host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-p"}, {"folder", folder_}}}}));
    testing::answer_value(
        host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
  }
  // The turn's events, each edit approved.
  TurnEvents run(const std::string& text) {
    start("chat-p", text);
    return until_seal([](const Json& request) -> std::optional<Json> {
      if (request.value("action", std::string()) != "host_turn_file_edit_approval") return std::nullopt;
      return Json{{"ok", true}, {"approved", true}};
    });
  }

  // Every feed record and approval request of the turn against its records; the delta kinds seen.
  std::set<std::string> check(const TurnEvents& events) {
    std::set<std::string> kinds;
    std::size_t approvals = 0;
    for (const Json& line : events.lines) {
      const Json& payload = line["payload"];
      if (line["event"] == testing::kFeedEvent) {
        const Json envelope = without(payload, {"delta", "llm"});
        EXPECT_EQ(as_record<feed::FeedEnvelope>(envelope), envelope) << payload.dump();
        const Json& delta = payload["delta"];
        const std::string kind = delta.value("kind", std::string());
        kinds.insert(kind);
        if (kind == "assistant" || kind == "reasoning") {
          const Json read = delta.contains("reveal") ? as_record<feed::RevealFrameDelta>(delta)
                                                     : as_record<feed::TextDelta>(delta);
          EXPECT_EQ(read, delta) << kind;
        } else if (kind == "attempt_start") {
          EXPECT_EQ(as_record<feed::AttemptStartDelta>(delta), delta);
        } else if (kind == "abandon_running_paints") {
          EXPECT_EQ(as_record<feed::AbandonRunningPaintsDelta>(delta), delta);
        } else if (kind == "minted_request") {
          EXPECT_EQ(as_record<feed::MintedRequestEvent>(delta), delta);
        }
      }
      if (line["event"] == testing::kNotifyEvent) {
        EXPECT_EQ(as_record<feed::HostTurnNotify>(payload), payload);
      }
      if (line["event"] == testing::kRequestEvent) {
        EXPECT_EQ(as_record<tools::HostTurnRequestEvent>(payload), payload);
      }
      if (line["event"] == testing::kRequestEvent &&
          payload.value("action", std::string()) == "host_turn_file_edit_approval") {
        ++approvals;
        const Json& body = payload["body"];
        std::set<std::string> named = keys_of<tools::TurnRequestMetadata>();
        named.merge(keys_of<tools::EditApprovalAsk>());
        for (const auto& [key, value] : body.items()) EXPECT_TRUE(named.contains(key)) << key << " in " << body.dump();
        EXPECT_FALSE(as_record<tools::EditApprovalAsk>(body).contains("unreadable")) << body.dump();
        EXPECT_FALSE(as_record<tools::TurnRequestMetadata>(body).contains("unreadable")) << body.dump();
      }
    }
    EXPECT_EQ(approvals, 1u);
    return kinds;
  }
};

TEST_F(PageRecordsTurn, EveryFeedRecordAndAskOfTwoTurnsIsItsRecord) {
  provider_.enqueue(testing::tool_calls_reply({{"call_read", "workspace_read_files", {{"paths", {"src/app.ts"}}}}},
                                              "Reading first."));
  provider_.enqueue(testing::tool_calls_reply({{"call_edit", "files_make_edits", edit_call("total = 1", "total = 2")}}));
  provider_.enqueue(testing::text_reply("The total is 2."));
  const std::set<std::string> first = check(run("Bump the total."));
  for (const char* kind : {"attempt_start", "assistant", "minted_request", "tool_results"}) {
    EXPECT_TRUE(first.contains(kind)) << kind;
  }

  // The second turn comes from a host started again on the same home.
  start_host_again();
  bind();
  provider_.enqueue(testing::tool_calls_reply({{"call_read2", "workspace_read_files", {{"paths", {"src/app.ts"}}}}},
                                              "Once more."));
  provider_.enqueue(testing::tool_calls_reply({{"call_edit2", "files_make_edits", edit_call("total = 2", "total = 3")}}));
  provider_.enqueue(testing::text_reply("Now it is 3."));
  const std::set<std::string> second = check(run("And again."));
  EXPECT_TRUE(second.contains("assistant"));
  EXPECT_EQ(read_project_file("src/app.ts"), "export const total = 3;\n");
}

}  // namespace
}  // namespace quorvex::app
