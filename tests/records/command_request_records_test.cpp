#include "records/command_request_records.h"

#include <gtest/gtest.h>

#include <string>

#include "records/record_json.h"

namespace quorvex::records {
namespace {

// The error text of reading `json` as a T, or "<ok>".
template <class T>
std::string request_record_error_of(const char* json) {
  auto read = read_from_value<T>(Json::parse(json));
  return read.ok() ? "<ok>" : read.error();
}

TEST(CancelToolRequest, ReadsTheObjectAndArrayForms) {
  struct Case {
    const char* json;
    const char* thread_id;
    const char* call_id;
  };
  const Case cases[] = {
      {R"({"threadId": "t1", "callId": "c1"})", "t1", "c1"},
      {R"({"callId": "c1", "threadId": "t1"})", "t1", "c1"},
      {R"({"threadId": " t1 ", "callId": "", "extra": [1, 2], "thread_id": 5})", " t1 ", ""},  // unknown keys ignored
      {R"(["t1", "c1"])", "t1", "c1"},
  };
  for (const auto& c : cases) {
    auto request = read_host_chat_turn_cancel_tool_request(Json::parse(c.json));
    ASSERT_TRUE(request.ok()) << c.json << ": " << request.error();
    EXPECT_EQ(request->thread_id, c.thread_id);
    EXPECT_EQ(request->call_id, c.call_id);
  }
}

TEST(CancelToolRequest, RefusesWhatCannotBeRead) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {R"({"threadId": "t1"})", "missing field `callId`"},
      {R"({"callId": "c1"})", "missing field `threadId`"},
      {R"({})", "missing field `threadId`"},
      {R"({"threadId": 7, "callId": "c1"})", "invalid type: integer `7`, expected a string"},
      {R"({"threadId": "t1", "callId": null})", "invalid type: null, expected a string"},
      {R"({"threadId": "t1", "callId": {"id": 1}})", "invalid type: map, expected a string"},
      {R"({"threadId": "t1", "callId": 1.5})", "invalid type: floating point `1.5`, expected a string"},
      {R"("t1:c1")", "invalid type: string \"t1:c1\", expected struct HostChatTurnCancelToolRequest"},
      {R"(null)", "invalid type: null, expected struct HostChatTurnCancelToolRequest"},
      {R"(true)", "invalid type: boolean `true`, expected struct HostChatTurnCancelToolRequest"},
      {R"(42)", "invalid type: integer `42`, expected struct HostChatTurnCancelToolRequest"},
      {R"([])", "invalid length 0, expected struct HostChatTurnCancelToolRequest with 2 elements"},
      {R"(["t1"])", "invalid length 1, expected struct HostChatTurnCancelToolRequest with 2 elements"},
      {R"(["t1", "c1", "x"])", "invalid length 3, expected fewer elements in array"},
      {R"(["t1", false])", "invalid type: boolean `false`, expected a string"},
      {R"([1])", "invalid type: integer `1`, expected a string"},  // elements are read before the length is judged
  };
  for (const auto& c : cases) {
    EXPECT_EQ(request_record_error_of<HostChatTurnCancelToolRequest>(c.json), c.error) << c.json;
  }
}

// The value found is described the same way whichever record reads it.
TEST(CommandRequestRecords, DescribesTheValueFound) {
  struct Case {
    const char* json;
    const char* description;
  };
  const Case cases[] = {
      {"null", "null"},
      {"-5", "integer `-5`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"1.0", "floating point `1.0`"},
      {"-0.25", "floating point `-0.25`"},
      {"123.456", "floating point `123.456`"},
      {"\"\"", "string \"\""},
      {R"("say \"hi\"\\ \n\t")", R"(string "say \"hi\"\\ \n\t")"},
      {R"("\u0001")", R"(string "\u{1}")"},
      {"\"caf\u00e9\"", "string \"caf\u00e9\""},
      {"[1, 2]", "sequence"},
      {"{\"a\": 1}", "map"},
  };
  for (const auto& c : cases) {
    const std::string json = std::string(R"({"ready": )") + c.json + "}";
    EXPECT_EQ(request_record_error_of<HostTurnReadyRequest>(json.c_str()),
              std::string("invalid type: ") + c.description + ", expected a boolean")
        << c.json;
  }
}

// Name, length text and one missing-field report per record.
TEST(CommandRequestRecords, NamesCountsAndRequiredKeys) {
  struct Case {
    std::string error;
    const char* expected;
  };
  const Case cases[] = {
      {request_record_error_of<PromoteRequest>("5"), "invalid type: integer `5`, expected struct PromoteRequest"},
      {request_record_error_of<PromoteRequest>("[]"), "invalid length 0, expected struct PromoteRequest with 1 element"},
      {request_record_error_of<PromoteRequest>(R"(["a", "b"])"), "invalid length 2, expected fewer elements in array"},
      {request_record_error_of<ColumnChatRequest>("[]"), "invalid length 0, expected struct ColumnChatRequest with 1 element"},
      {request_record_error_of<ColumnChatRequest>(R"({"chat_id": "a"})"), "missing field `chatId`"},
      {request_record_error_of<SeatSideChatRequest>("[]"), "invalid length 0, expected struct SeatSideChatRequest with 1 element"},
      {request_record_error_of<ChatLaneBindingRequest>("[]"),
       "invalid length 0, expected struct ChatLaneBindingRequest with 1 element"},
      {request_record_error_of<DetachFolderRequest>(R"(["a"])"),
       "invalid length 1, expected struct DetachFolderRequest with 2 elements"},
      {request_record_error_of<DetachFolderRequest>(R"({"chatId": "a"})"), "missing field `folder`"},
      {request_record_error_of<WindowLayoutRequest>("null"), "invalid type: null, expected struct WindowLayoutRequest"},
      {request_record_error_of<HostTurnReadyRequest>("{}"), "missing field `ready`"},
      {request_record_error_of<HostTurnReadyRequest>(R"({"ready": false})"), "missing field `workspaceRoot`"},
      {request_record_error_of<HostTurnReadyRequest>(R"([true])"),
       "invalid length 1, expected struct HostTurnReadyRequest with 2 elements"},
      {request_record_error_of<HostTurnReadyRequest>(R"({"ready": "true", "workspaceRoot": ""})"),
       "invalid type: string \"true\", expected a boolean"},
      {request_record_error_of<HostChatTurnStopRequest>("[]"),
       "invalid length 0, expected struct HostChatTurnStopRequest with 2 elements"},
      {request_record_error_of<HostChatTurnStopRequest>(R"({"chatId": "a"})"), "missing field `threadId`"},
      {request_record_error_of<SetRoduzazedLiteBriefingRequest>("{}"), "missing field `jobId`"},
      {request_record_error_of<SetRoduzazedLiteBriefingRequest>(R"({"jobId": "j"})"), "missing field `briefing`"},
      {request_record_error_of<SetRoduzazedLiteBriefingRequest>(R"(["j"])"),
       "invalid length 1, expected struct SetRoduzazedLiteBriefingRequest with 2 elements"},
      {request_record_error_of<RunContext>("7"), "invalid type: integer `7`, expected struct RunContext"},
      {request_record_error_of<RunContext>(R"({"attachedPaths": null})"), "invalid type: null, expected a sequence"},
      {request_record_error_of<RunContext>(R"({"attachedPaths": ["a", 1]})"), "invalid type: integer `1`, expected a string"},
      {request_record_error_of<RunContext>(R"([null, null, null, null, null, null, [], 1])"),
       "invalid length 8, expected fewer elements in array"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error, c.expected);
}

TEST(CommandRequestRecords, ReadsOptionalAndDefaultedFields) {
  auto stop = read_from_value<HostChatTurnStopRequest>(Json::parse(R"({"threadId": "t", "turnId": null})"));
  ASSERT_TRUE(stop.ok()) << stop.error();
  EXPECT_FALSE(stop->turn_id.has_value());
  auto stop_array = read_from_value<HostChatTurnStopRequest>(Json::parse(R"(["t"])"));
  ASSERT_TRUE(stop_array.ok()) << stop_array.error();
  EXPECT_EQ(stop_array->thread_id, "t");

  auto ready = read_from_value<HostTurnReadyRequest>(Json::parse(R"([false, " "])"));
  ASSERT_TRUE(ready.ok()) << ready.error();
  EXPECT_FALSE(ready->ready);
  EXPECT_EQ(ready->workspace_root, " ");

  auto run = read_from_value<RunContext>(Json::parse(R"({"itemId": {"n": 1}, "threadId": null, "x": 1})"));
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run->item_id, Json::parse(R"({"n": 1})"));
  EXPECT_FALSE(run->thread_id.has_value());
  EXPECT_TRUE(run->attached_paths.empty());
  EXPECT_TRUE(read_from_value<RunContext>(Json::array()).ok());
  auto run_array = read_from_value<RunContext>(Json::parse(R"(["r", "t"])"));
  ASSERT_TRUE(run_array.ok()) << run_array.error();
  EXPECT_EQ(run_array->thread_id, "t");
}

TEST(RoduzazedLiteRequests, StartReadsWithDefaultsAndAliases) {
  auto alone = read_from_value<StartRoduzazedLiteRequest>(Json::parse(R"({"threadId": "t"})"));
  ASSERT_TRUE(alone.ok()) << alone.error();
  EXPECT_EQ(alone->trigger_query, "");
  EXPECT_EQ(alone->api_key, "");
  EXPECT_EQ(alone->model, "");
  EXPECT_FALSE(alone->workspace_root || alone->provider || alone->endpoint || alone->byok_key ||
               alone->wake_tool_prefs);

  auto base_url = read_from_value<StartRoduzazedLiteRequest>(
      Json::parse(R"({"threadId": "t", "base_url": "http://h", "wakeToolPrefs": ["a"], "workspaceRoot": null})"));
  ASSERT_TRUE(base_url.ok()) << base_url.error();
  EXPECT_EQ(base_url->endpoint, "http://h");
  EXPECT_EQ(base_url->wake_tool_prefs, Json::parse(R"(["a"])"));
  EXPECT_FALSE(base_url->workspace_root.has_value());

  auto array = read_from_value<StartRoduzazedLiteRequest>(Json::parse(R"(["t"])"));
  ASSERT_TRUE(array.ok()) << array.error();
  EXPECT_EQ(array->thread_id, "t");

  const char* nine = "struct StartRoduzazedLiteRequest with 9 elements";
  EXPECT_EQ(request_record_error_of<StartRoduzazedLiteRequest>("[]"), std::string("invalid length 0, expected ") + nine);
  EXPECT_EQ(request_record_error_of<StartRoduzazedLiteRequest>("{}"), "missing field `threadId`");
  EXPECT_EQ(request_record_error_of<StartRoduzazedLiteRequest>(R"({"thread_id": "t", "ThreadId": "t"})"), "missing field `threadId`");
  EXPECT_EQ(request_record_error_of<StartRoduzazedLiteRequest>(R"({"threadId": "t", "endpoint": "a", "baseUrl": "b"})"),
            "duplicate field `endpoint`");
  EXPECT_EQ(request_record_error_of<StartRoduzazedLiteRequest>(R"({"threadId": "t", "model": null})"),
            "invalid type: null, expected a string");
  EXPECT_EQ(request_record_error_of<StartRoduzazedLiteRequest>(R"({"threadId": "t", "triggerQuery": null})"),
            "invalid type: null, expected a string");
}

TEST(RoduzazedLiteRequests, InterjectNeedsJobAndText) {
  auto two = read_from_value<InterjectRoduzazedLiteRequest>(Json::parse(R"(["j", "hi"])"));
  ASSERT_TRUE(two.ok()) << two.error();
  EXPECT_FALSE(two->now);
  auto now = read_from_value<InterjectRoduzazedLiteRequest>(Json::parse(R"({"jobId": "j", "text": "x", "now": true})"));
  ASSERT_TRUE(now.ok()) << now.error();
  EXPECT_TRUE(now->now);

  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {"{}", "missing field `jobId`"},
      {R"({"jobId": "j"})", "missing field `text`"},
      {R"(["j"])", "invalid length 1, expected struct InterjectRoduzazedLiteRequest with 8 elements"},
      {R"({"jobId": "j", "text": "x", "now": null})", "invalid type: null, expected a boolean"},
      {R"({"jobId": "j", "text": "x", "now": "true"})", "invalid type: string \"true\", expected a boolean"},
      {R"({"jobId": "j", "text": "x", "base_url": "a", "endpoint": "b"})", "duplicate field `endpoint`"},
  };
  for (const auto& c : cases) EXPECT_EQ(request_record_error_of<InterjectRoduzazedLiteRequest>(c.json), c.error) << c.json;
}

}  // namespace
}  // namespace quorvex::records
