#include "records/stored/broker_envelope.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvex::records::stored {
namespace {

std::string envelope_error_of(std::string_view text) {
  auto envelope = read_broker_envelope(text);
  return envelope.ok() ? "<ok>" : envelope.error();
}

std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(BrokerEnvelope, ReadsWhatTheFrameHolds) {
  const Json payload_list = Json::parse(R"([1,"two",{"three":3}])");
  const BrokerEnvelope hello{.type = "hello"};
  struct Case {
    std::string text;
    BrokerEnvelope expected;
  };
  const Case cases[] = {
      {R"({"type":"hello"})", hello},
      {R"({"type":"hello","message_id":null,"payload":null})", hello},
      {R"(["hello",null,null,null,null,null])", hello},
      {R"({"type":"hello","messageId":"m","clientId":"c","Type":"x"})", hello},  // keys it does not name
      {R"({"unknown":{"deep":[1,2,{"x":null}]},"type":"hello"})", hello},
      {R"( {"type":"hello"} )", hello},
      {R"({"type":""})", BrokerEnvelope{}},
      {R"({"type":"response","payload":[1,"two",{"three":3}]})", {.type = "response", .payload = payload_list}},
      {R"({"type":"x","payload":"text"})", {.type = "x", .payload = Json("text")}},
      {R"({"type":"x","payload":-2.5})", {.type = "x", .payload = Json(-2.5)}},
      {R"({"type":"x","payload":false})", {.type = "x", .payload = Json(false)}},
      {R"({"payload":{"type":"ping"},"type":"command","message_id":"m1","client_id":"phone"})",
       {.type = "command", .message_id = "m1", .client_id = "phone", .payload = Json::parse(R"({"type":"ping"})")}},
      {R"(["error","m2","c2",null,"unauthorized","Bad secret."])",
       {.type = "error", .message_id = "m2", .client_id = "c2", .code = "unauthorized", .message = "Bad secret."}},
      // with the envelope's own object, 127 levels: the deepest that reads
      {R"({"type":"x","payload":)" + nested_arrays(126) + "}", {.type = "x", .payload = Json::parse(nested_arrays(126))}},
  };
  for (const auto& c : cases) {
    auto envelope = read_broker_envelope(c.text);
    ASSERT_TRUE(envelope.ok()) << c.text << ": " << envelope.error();
    EXPECT_EQ(envelope->type, c.expected.type) << c.text;
    EXPECT_EQ(envelope->message_id, c.expected.message_id) << c.text;
    EXPECT_EQ(envelope->client_id, c.expected.client_id) << c.text;
    EXPECT_EQ(envelope->payload, c.expected.payload) << c.text;
    EXPECT_EQ(envelope->code, c.expected.code) << c.text;
    EXPECT_EQ(envelope->message, c.expected.message) << c.text;
  }
}

TEST(BrokerEnvelope, ErrorTexts) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {R"({"type":"x","code":5})", "invalid type: integer `5`, expected a string at line 1 column 20"},
      {R"({"type":"x","message_id":true})", "invalid type: boolean `true`, expected a string at line 1 column 29"},
      {R"({"type":"x","client_id":["c"]})", "invalid type: sequence, expected a string at line 1 column 24"},
      {R"({"type":"x","message":{}})", "invalid type: map, expected a string at line 1 column 22"},
      {R"({"type":7})", "invalid type: integer `7`, expected a string at line 1 column 9"},
      {R"({"type":null})", "invalid type: null, expected a string at line 1 column 12"},
      {R"({"message_id":"m1"})", "missing field `type` at line 1 column 19"},
      {R"({})", "missing field `type` at line 1 column 2"},
      {R"(["x"])", "invalid length 1, expected struct BrokerEnvelope with 6 elements at line 1 column 5"},
      {R"([])", "invalid length 0, expected struct BrokerEnvelope with 6 elements at line 1 column 2"},
      {R"(["x",null,null,null,null,null,null])", "trailing characters at line 1 column 31"},
      {R"({"type":"x","payload":null,"payload":1})", "duplicate field `payload` at line 1 column 36"},
      {R"({"type":"x","type":"y"})", "duplicate field `type` at line 1 column 18"},
      {R"("x")", "invalid type: string \"x\", expected struct BrokerEnvelope at line 1 column 3"},
      {R"(null)", "invalid type: null, expected struct BrokerEnvelope at line 1 column 4"},
      {R"({"type":"x","payload":{"a":}})", "expected value at line 1 column 28"},
      {R"({"type":"x"} {})", "trailing characters at line 1 column 14"},
      {R"({"type":"x")", "EOF while parsing an object at line 1 column 11"},
      {R"({"type":"x","payload":)" + nested_arrays(127) + "}", "recursion limit exceeded at line 1 column 149"},
  };
  for (const auto& c : cases) EXPECT_EQ(envelope_error_of(c.text), c.error) << c.text;
}

TEST(BrokerCommand, TakenOnlyFromCommandEnvelopes) {
  for (const char* type : {"Command", "command ", "hello"}) {
    EXPECT_FALSE(broker_command_from_envelope(BrokerEnvelope{.type = type})) << type;
  }

  auto bare = broker_command_from_envelope(BrokerEnvelope{.type = "command"});
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->message_id, "");
  EXPECT_EQ(bare->type, "");
  EXPECT_FALSE(bare->client_id);
  EXPECT_TRUE(bare->payload.is_null());

  auto numeric_type = broker_command_from_envelope(
      *read_broker_envelope(R"({"type":"command","message_id":"m1","payload":{"type":5},"code":"c"})"));
  ASSERT_TRUE(numeric_type);
  EXPECT_EQ(numeric_type->message_id, "m1");
  EXPECT_EQ(numeric_type->type, "");
  EXPECT_EQ(numeric_type->payload, Json::parse(R"({"type":5})"));

  auto named = broker_command_from_envelope(
      *read_broker_envelope(R"({"type":"command","client_id":"c1","payload":{"type":"run","x":1}})"));
  ASSERT_TRUE(named);
  EXPECT_EQ(named->type, "run");
  EXPECT_EQ(named->client_id, "c1");
}

}  // namespace
}  // namespace quorvex::records::stored
