#include "records/stored/broker_envelope.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex::records::stored {
namespace {

std::string envelope_error_of(std::string_view text) {
  auto envelope = read_broker_envelope(text);
  return envelope.ok() ? "<ok>" : envelope.error();
}

TEST(BrokerEnvelope, ReadsOptionalKeysAsAbsentWhenMissingOrNull) {
  for (const char* text : {R"({"type":"hello"})", R"({"type":"hello","message_id":null,"payload":null})",
                           R"(["hello",null,null,null,null,null])", R"({"type":"hello","messageId":"m","clientId":"c"})"}) {
    auto envelope = read_broker_envelope(text);
    ASSERT_TRUE(envelope.ok()) << text << ": " << envelope.error();
    EXPECT_EQ(envelope->type, "hello");
    EXPECT_FALSE(envelope->message_id || envelope->client_id || envelope->payload || envelope->code ||
                 envelope->message)
        << text;
  }
  auto with_payload = read_broker_envelope(R"({"type":"","payload":[1,"two",{"three":3}]})");
  ASSERT_TRUE(with_payload.ok());
  EXPECT_EQ(with_payload->type, "");
  EXPECT_EQ(*with_payload->payload, Json::parse(R"([1,"two",{"three":3}])"));
}

TEST(BrokerEnvelope, ErrorTexts) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"type":"x","code":5})", "invalid type: integer `5`, expected a string at line 1 column 20"},
      {R"({"message_id":"m1"})", "missing field `type` at line 1 column 19"},
      {R"(["x"])", "invalid length 1, expected struct BrokerEnvelope with 6 elements at line 1 column 5"},
      {R"({"type":"x","payload":null,"payload":1})", "duplicate field `payload` at line 1 column 36"},
      {R"("x")", "invalid type: string \"x\", expected struct BrokerEnvelope at line 1 column 3"},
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
