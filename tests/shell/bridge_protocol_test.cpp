#include "shell/bridge_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "support/json_dump.h"

namespace quorvex::shell::bridge {
namespace {

// The JSON between the first "(" after `call` and the closing ");".
std::string argument_text(const std::string& script, const std::string& call) {
  auto start = script.find(call + "(");
  EXPECT_NE(start, std::string::npos) << script;
  start += call.size() + 1;
  EXPECT_TRUE(script.ends_with(");")) << script;
  return script.substr(start, script.size() - start - 2);
}

TEST(ParsePageMessage, ReadsAWellFormedCall) {
  auto call = parse_page_message(R"({"id": 42, "cmd": "vantor_read_file", "args": {"path": "/a"}})");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->id, 42u);
  EXPECT_EQ(call->command, "vantor_read_file");
  EXPECT_EQ(std::get<Json>(call->args), (Json{{"path", "/a"}}));
}

TEST(ParsePageMessage, MissingOrNullArgumentsAreAnEmptyObject) {
  for (const char* text : {R"({"id":1,"cmd":"x"})", R"({"id":1,"cmd":"x","args":null})"}) {
    auto call = parse_page_message(text);
    ASSERT_TRUE(call) << text;
    EXPECT_EQ(std::get<Json>(call->args), Json::object()) << text;
  }
}

TEST(ParsePageMessage, RefusesMalformedMessages) {
  struct Case {
    const char* message;
    bool id_known;  // whether the refusal can still answer the page
  };
  const Case cases[] = {
      {"", false},
      {"not json", false},
      {R"({"id":1,"cmd":"x")", false},  // cut short
      {"[1,2]", false},
      {R"("text")", false},
      {R"({"cmd":"x"})", false},
      {R"({"id":-1,"cmd":"x"})", false},
      {R"({"id":1.5,"cmd":"x"})", false},
      {R"({"id":"1","cmd":"x"})", false},
      {R"({"id":null,"cmd":"x"})", false},
      {R"({"id":3})", true},
      {R"({"id":3,"cmd":""})", true},
      {R"({"id":3,"cmd":7})", true},
      {R"({"id":3,"cmd":"x","args":[1]})", true},
      {R"({"id":3,"cmd":"x","args":"a"})", true},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(parse_page_message(c.message)) << c.message;
    auto read = read_page_message(c.message);
    auto* error = std::get_if<PageMessageError>(&read);
    ASSERT_NE(error, nullptr) << c.message;
    EXPECT_FALSE(error->reason.empty());
    EXPECT_EQ(error->id.has_value(), c.id_known) << c.message;
    if (c.id_known) {
      EXPECT_EQ(*error->id, 3u);
    }
  }
}

TEST(ParsePageMessage, BoundsHowDeepAMessageNests) {
  auto nested = [](std::size_t levels) {
    std::string text;
    for (std::size_t i = 0; i < levels; ++i) text += R"({"a":)";
    return text + "1" + std::string(levels, '}');
  };
  // As deep as a record may nest: read.
  auto call = parse_page_message(R"({"id":4,"cmd":"x","args":)" + nested(120) + "}");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->id, 4u);

  // Deeper: refused, and the page's call still answered, whichever member comes first.
  for (const std::string& message : {R"({"id":5,"cmd":"x","args":)" + nested(60'000) + "}",
                                     R"({"args":)" + nested(60'000) + R"(,"cmd":"x","id":5})"}) {
    auto read = read_page_message(message);
    auto* error = std::get_if<PageMessageError>(&read);
    ASSERT_NE(error, nullptr);
    ASSERT_TRUE(error->id);
    EXPECT_EQ(*error->id, 5u);
    EXPECT_EQ(error->reason, "the arguments of a call cannot be read: they nest deeper than 128 levels");
  }
  // A deep id or command is no id or command.
  auto deep_id = read_page_message(R"({"id":)" + nested(60'000) + R"(,"cmd":"x"})");
  ASSERT_TRUE(std::holds_alternative<PageMessageError>(deep_id));
  EXPECT_FALSE(std::get<PageMessageError>(deep_id).id);
  auto deep_cmd = read_page_message(R"({"id":6,"cmd":)" + nested(60'000) + "}");
  ASSERT_TRUE(std::holds_alternative<PageMessageError>(deep_cmd));
  EXPECT_EQ(std::get<PageMessageError>(deep_cmd).reason, "the message has no command name");
}

TEST(SettleScript, CarriesIdOutcomeAndValue) {
  std::string ok = settle_script(7, Answer{true, R"({"a":[1,2]})"});
  EXPECT_EQ(ok, R"(window.__QUORVEX_IPC__&&window.__QUORVEX_IPC__.settle(7,true,{"a":[1,2]});)");
  std::string failed = settle_script(8, Answer{false, R"("Command x not found")"});
  EXPECT_EQ(argument_text(failed, "window.__QUORVEX_IPC__.settle"), R"(8,false,"Command x not found")");
}

TEST(SettleScript, EscapesLineAndParagraphSeparators) {
  Json value = std::string("a\u2028b\u2029c");
  std::string script = settle_script(1, Answer{true, value.dump()});
  EXPECT_EQ(script.find("\u2028"), std::string::npos);
  EXPECT_EQ(script.find("\u2029"), std::string::npos);
  std::string argument = argument_text(script, "window.__QUORVEX_IPC__.settle");
  EXPECT_EQ(Json::parse(argument.substr(argument.find("true,") + 5)), value);
}

TEST(SettleScript, AHandedOverAnswerGivesTheSameScriptAroundItsOwnText) {
  const Answer answers[] = {
      {true, R"({"a":[1,2]})"},
      {false, R"("Command x not found")"},
      {true, Json(std::string("a\u2028b\u2029c \xE2\x80\x99 end")).dump()},
      {true, "1);alert(1"},
  };
  for (const Answer& answer : answers) {
    Answer handed = answer;
    EXPECT_EQ(settle_script(5, std::move(handed)), settle_script(5, answer)) << answer.json_text;
  }
  std::string big = "[\"" + std::string(1 << 20, 'a') + "\"]";
  big.reserve(big.size() + 128);
  const char* buffer = big.data();
  const std::string script = settle_script(9, Answer{true, std::move(big)});
  EXPECT_EQ(script.data(), buffer) << "the answer's own buffer carries the script";
  EXPECT_TRUE(script.ends_with("]);"));
}

TEST(SettleScript, AnAnswerThatIsNotJsonBecomesAFailure) {
  // Text that would run as code in the page must never be embedded.
  std::string script = settle_script(2, Answer{true, "1);alert(1"});
  EXPECT_EQ(script.find("alert"), std::string::npos);
  EXPECT_NE(script.find("settle(2,false,"), std::string::npos) << script;
}

TEST(EventScript, RoundTripsTheEvent) {
  shell::EventMessage to_all{"vantor://host-turn-feed", "", Json{{"text", "x\u2028y"}, {"n", 1}}};
  std::string script = event_script(to_all);
  EXPECT_EQ(script.find("\u2028"), std::string::npos);
  Json sent = Json::parse(argument_text(script, "window.__QUORVEX_IPC__.event"));
  EXPECT_EQ(sent, (Json{{"event", "vantor://host-turn-feed"}, {"target", nullptr}, {"payload", to_all.payload}}));

  shell::EventMessage addressed{"e", "workspace-2", nullptr};
  Json to_one = Json::parse(argument_text(event_script(addressed), "window.__QUORVEX_IPC__.event"));
  EXPECT_EQ(to_one["target"], "workspace-2");
  EXPECT_TRUE(to_one["payload"].is_null());
}

TEST(EventScript, WritesTheSameTextAsTheWholeMessageDumped) {
  // No line or paragraph separator: the script's argument is then the message's text as it stands.
  const Json payload = Json{{"z", Json::array({1, 2.5, "\u00e9\n"})}, {"a", Json{{"nested", nullptr}}}, {"m", ""}};
  for (const shell::EventMessage& event : {shell::EventMessage{"vantor://roduzazed-wake", "", payload},
                                           shell::EventMessage{"e\"q", "workspace-\u00e9", payload},
                                           shell::EventMessage{"e", "", Json(std::string("bad \xC3"))}}) {
    Json message = Json::object();
    message["event"] = event.event;
    message["target"] = event.target.empty() ? Json(nullptr) : Json(event.target);
    message["payload"] = event.payload;
    const std::string whole = message.dump(-1, ' ', false, Json::error_handler_t::replace);
    EXPECT_EQ(event_script(event), "window.__QUORVEX_IPC__&&window.__QUORVEX_IPC__.event(" + whole + ");");
  }
}

// An event whose emitter wrote its payload's text already is sent with that text: the same script and the
// same record as when the payload is written here.
TEST(EventScript, AnEmittersTextOfThePayloadGivesTheSameScriptAndRecord) {
  const std::vector<Json> payloads = {Json{{"z", Json::array({1, 2.5, "\u00e9\n\u2028</script>"})}, {"m", ""}},
                                      Json(nullptr), Json::array(), Json(std::string(70000, 'x'))};
  for (const Json& payload : payloads) {
    for (const std::string target : {"", "workspace-2"}) {
      std::string text;
      ASSERT_TRUE(append_exact_json_dump(text, payload));
      const std::string event = "vantor://host-turn-feed";
      const shell::EventView written(event, target, payload, &text);
      const shell::EventView bare(event, target, payload);
      EXPECT_EQ(event_script(written), event_script(bare)) << text.substr(0, 80);
      EXPECT_EQ(event_record(written), event_record(bare)) << text.substr(0, 80);
    }
  }
}

// A record of the feed is one line: the JSON of [id, ok, value] or of the event's message.
TEST(FeedRecords, AreOneLineOfJsonEach) {
  struct Case {
    const char* what;
    std::string record;
    Json expected;
  };
  const Json payload = Json{{"text", "a\nb\r\u2028\"c\""}, {"n", 1}};
  const std::vector<Case> cases = {
      {"an answer", settle_record(7, Answer{true, R"({"a":[1,2]})"}), Json::parse(R"([7,true,{"a":[1,2]}])")},
      {"a refusal", settle_record(8, Answer{false, R"("Command x not found")"}),
       Json::parse(R"([8,false,"Command x not found"])")},
      {"an answer written over lines", settle_record(3, Answer{true, "{\r\n  \"a\": \"x\\ny\",\n  \"b\": [\n1\n]\n}"}),
       Json::parse(R"([3,true,{"a":"x\ny","b":[1]}])")},
      {"an answer that is not JSON", settle_record(2, Answer{true, "1]\n[2"}),
       Json::parse(R"([2,false,"the answer of the call is not valid JSON"])")},
      {"an event to all windows", event_record(shell::EventMessage{"vantor://host-turn-feed", "", payload}),
       Json{{"event", "vantor://host-turn-feed"}, {"payload", payload}, {"target", nullptr}}},
      {"an event to one window", event_record(shell::EventMessage{"e", "workspace-2", nullptr}),
       Json{{"event", "e"}, {"payload", nullptr}, {"target", "workspace-2"}}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.record.ends_with("\n")) << c.what;
    const std::string line = c.record.substr(0, c.record.size() - 1);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << c.what << ": " << line;
    EXPECT_EQ(Json::parse(line), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace quorvex::shell::bridge
