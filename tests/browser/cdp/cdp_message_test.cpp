// Reading DevTools messages: replies and events, and the console entries the event reader keeps.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browser/cdp/cdp_message.h"
#include "browser/cdp/cdp_page_connection.h"
#include "net/websocket_client.h"

namespace quorvex::browser {
namespace {

TEST(CdpMessageTest, RepliesAndEventsAreToldApart) {
  struct Case {
    std::string text;
    CdpMessage::Kind kind;
    std::int64_t id;
    std::optional<std::string> error;
    std::string method;
  };
  const std::vector<Case> cases{
      {R"({"id":3,"result":{"a":1}})", CdpMessage::Kind::kReply, 3, std::nullopt, ""},
      {R"({"id":4.0,"result":{}})", CdpMessage::Kind::kReply, 4, std::nullopt, ""},
      {R"({"id":5})", CdpMessage::Kind::kReply, 5, std::nullopt, ""},
      {R"({"id":6,"error":{"code":-32000,"message":"No target","data":"t1"}})", CdpMessage::Kind::kReply, 6,
       "No target (t1)", ""},
      {R"({"id":7,"error":"plain"})", CdpMessage::Kind::kReply, 7, "plain", ""},
      {R"({"id":8,"error":null,"result":{"x":true}})", CdpMessage::Kind::kReply, 8, std::nullopt, ""},
      {R"({"method":"Page.loadEventFired","params":{"timestamp":1}})", CdpMessage::Kind::kEvent, 0, std::nullopt,
       "Page.loadEventFired"},
      {R"({"method":"Target.detached","sessionId":"s"})", CdpMessage::Kind::kEvent, 0, std::nullopt, "Target.detached"},
      {R"({"id":1.5,"method":"X.y"})", CdpMessage::Kind::kEvent, 0, std::nullopt, "X.y"},
      {R"({"id":"1"})", CdpMessage::Kind::kOther, 0, std::nullopt, ""},
      {R"({"method":7})", CdpMessage::Kind::kOther, 0, std::nullopt, ""},
      {R"([1,2])", CdpMessage::Kind::kOther, 0, std::nullopt, ""},
      {R"({"id":1,)", CdpMessage::Kind::kOther, 0, std::nullopt, ""},
      {"", CdpMessage::Kind::kOther, 0, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const auto message = read_cdp_message(c.text);
    EXPECT_EQ(message.kind, c.kind) << c.text;
    EXPECT_EQ(message.id, c.id) << c.text;
    EXPECT_EQ(message.error, c.error) << c.text;
    EXPECT_EQ(message.method, c.method) << c.text;
    EXPECT_TRUE(message.result.is_object()) << c.text;
  }
  EXPECT_EQ(read_cdp_message(R"({"id":3,"result":{"a":1}})").result, Json::parse(R"({"a":1})"));
}

TEST(CdpMessageTest, ConsoleEntriesComeFromErrorsAssertionsAndExceptionsOnly) {
  struct Case {
    std::string text;
    std::optional<ConsoleEntry> entry;
  };
  const std::vector<Case> cases{
      {R"({"method":"Runtime.consoleAPICalled","params":{"type":"error","args":[{"type":"string","value":"a"},)"
       R"({"type":"number","value":2},{"type":"number","unserializableValue":"NaN"},{"type":"object","description":"Object"},)"
       R"({"type":"undefined"},{"type":"boolean","value":true}]}})",
       ConsoleEntry{"runtime.consoleAPICalled.error", "a 2 NaN Object undefined true", std::nullopt, std::nullopt,
                    std::nullopt}},
      {R"({"method":"Runtime.consoleAPICalled","params":{"type":"assert","args":[{"type":"string","value":"no"}],)"
       R"("stackTrace":{"callFrames":[{"url":"http://127.0.0.1/p","lineNumber":4,"columnNumber":2},{"url":"other"}]}}})",
       ConsoleEntry{"runtime.consoleAPICalled.assert", "no", "http://127.0.0.1/p", 4, 2}},
      {R"({"method":"Runtime.consoleAPICalled","params":{"type":"error","args":[{"type":"string","value":"x"}],)"
       R"("stackTrace":{"callFrames":[{"url":"","lineNumber":0,"columnNumber":0}]}}})",
       ConsoleEntry{"runtime.consoleAPICalled.error", "x", std::nullopt, 0, 0}},
      {R"({"method":"Runtime.consoleAPICalled","params":{"type":"log","args":[{"type":"string","value":"x"}]}})",
       std::nullopt},
      {R"({"method":"Runtime.consoleAPICalled","params":{"type":"warning","args":[{"type":"string","value":"x"}]}})",
       std::nullopt},
      {R"({"method":"Runtime.consoleAPICalled","params":{"type":"error","args":[{"type":"string","value":"  "}]}})",
       std::nullopt},
      {R"({"method":"Runtime.consoleAPICalled","params":{"type":"error"}})", std::nullopt},
      {R"({"method":"Runtime.exceptionThrown","params":{"exceptionDetails":{"text":"Uncaught","lineNumber":6,)"
       R"("columnNumber":3,"url":"http://127.0.0.1/t","exception":{"description":"Error: kaput"}}}})",
       ConsoleEntry{"runtime.exceptionThrown", "Error: kaput", "http://127.0.0.1/t", 6, 3}},
      {R"({"method":"Runtime.exceptionThrown","params":{"exceptionDetails":{"text":"Uncaught","lineNumber":1,)"
       R"("columnNumber":1,"exception":{"type":"string","value":"thrown text"}}}})",
       ConsoleEntry{"runtime.exceptionThrown", "Uncaught", std::nullopt, 1, 1}},
      {R"({"method":"Runtime.exceptionThrown","params":{"exceptionDetails":{"text":7,"lineNumber":1,)"
       R"("columnNumber":1,"exception":{"description":"  "}}}})",
       ConsoleEntry{"runtime.exceptionThrown", "Uncaught exception", std::nullopt, 1, 1}},
      {R"({"method":"Runtime.exceptionThrown","params":{}})",
       ConsoleEntry{"runtime.exceptionThrown", "Uncaught exception", std::nullopt, std::nullopt, std::nullopt}},
      {R"({"method":"Log.entryAdded","params":{"entry":{"level":"error","text":"x"}}})", std::nullopt},
      {R"({"id":1,"result":{}})", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(console_entry_of_event(read_cdp_message(c.text)), c.entry) << c.text;
  }
}

TEST(CdpMessageTest, TheEventReaderSetsLoadedAndKeepsEntriesOnlyWhileCapturing) {
  CdpPageConnection page("t", nullptr, runtime::CancellationToken());
  const auto error_event = read_cdp_message(
      R"({"method":"Runtime.consoleAPICalled","params":{"type":"error","args":[{"type":"string","value":"e"}]}})");
  EXPECT_FALSE(page.capture);
  EXPECT_FALSE(page.loaded);
  page.read_event(error_event);
  EXPECT_TRUE(page.console.empty());
  page.read_event(read_cdp_message(R"({"method":"Page.loadEventFired","params":{}})"));
  EXPECT_TRUE(page.loaded);
  page.read_event(read_cdp_message(R"({"id":9,"result":{}})"));  // a stray reply is no event
  page.capture = true;
  for (std::size_t i = 0; i < kMaxConsoleEntries + 20; ++i) page.read_event(error_event);
  EXPECT_EQ(page.console.size(), kMaxConsoleEntries);
  EXPECT_EQ(page.console.front().text, "e");
}

}  // namespace
}  // namespace quorvex::browser
