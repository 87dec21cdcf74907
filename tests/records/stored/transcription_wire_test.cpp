#include "records/stored/transcription_wire.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvex::records::stored {
namespace {

std::string wire_error_of(std::string_view body) {
  auto wire = read_transcription_wire(body);
  return wire.ok() ? "<ok>" : wire.error();
}

TEST(TranscriptionWire, ReadsSuccessAndFailureReplies) {
  const TranscriptionWireError no_text{};
  struct Case {
    std::string body;
    TranscriptionWire expected;
  };
  const Case cases[] = {
      {R"({})", {}},
      {R"({"text":"hello there","usage":{"seconds":3.5,"cost":0.0001},"id":"gen-1"})", {.text = "hello there"}},
      {R"({"text":null})", {}},
      {R"({"text":"  padded \n"})", {.text = "  padded \n"}},
      {R"({"text":""})", {.text = ""}},
      {R"({"error":{"message":"No credits left.","code":402,"metadata":{"provider_name":"x"}}})",
       {.error = TranscriptionWireError{.message = "No credits left."}}},
      {R"({"error":{}})", {.error = no_text}},
      {R"({"error":{"message":null}})", {.error = no_text}},
      {R"({"error":null,"message":"Rate limited"})", {.message = "Rate limited"}},
      {R"({"error":{"message":"inner"},"message":"outer"})",
       {.error = TranscriptionWireError{.message = "inner"}, .message = "outer"}},
      {R"({"error":{"message":""}})", {.error = TranscriptionWireError{.message = ""}}},
      {R"({"Text":"other case","MESSAGE":"x"})", {}},  // keys are matched exactly
      {R"(["t",null,null])", {.text = "t"}},
      {R"([null,{"message":"m"},"top"])", {.error = TranscriptionWireError{.message = "m"}, .message = "top"}},
      {R"([null,["m"],null])", {.error = TranscriptionWireError{.message = "m"}}},
      {R"({"text":"caf\u00e9 \ud83c\udf99"})", {.text = "caf\xC3\xA9 \xF0\x9F\x8E\x99"}},
      {" \n{\"text\":\"x\"}\t ", {.text = "x"}},
  };
  for (const auto& c : cases) {
    auto wire = read_transcription_wire(c.body);
    ASSERT_TRUE(wire.ok()) << c.body << ": " << wire.error();
    EXPECT_EQ(wire->text, c.expected.text) << c.body;
    EXPECT_EQ(wire->message, c.expected.message) << c.body;
    ASSERT_EQ(wire->error.has_value(), c.expected.error.has_value()) << c.body;
    if (wire->error) {
      EXPECT_EQ(wire->error->message, c.expected.error->message) << c.body;
    }
  }
}

TEST(TranscriptionWire, ErrorTexts) {
  struct Case {
    std::string body;
    std::string error;
  };
  const Case cases[] = {
      {R"({"text":5})", "invalid type: integer `5`, expected a string at line 1 column 9"},
      {R"({"text":-1.5})", "invalid type: floating point `-1.5`, expected a string at line 1 column 12"},
      {R"({"error":"Unauthorized"})",
       "invalid type: string \"Unauthorized\", expected struct TranscriptionWireError at line 1 column 23"},
      {R"({"error":true})", "invalid type: boolean `true`, expected struct TranscriptionWireError at line 1 column 13"},
      {R"({"message":["a"]})", "invalid type: sequence, expected a string at line 1 column 11"},
      {R"({"error":{"message":{}}})", "invalid type: map, expected a string at line 1 column 20"},
      {R"({"text":null,"text":"again"})", "duplicate field `text` at line 1 column 19"},
      {R"({"text":"a","text":"b"})", "duplicate field `text` at line 1 column 18"},
      {R"({"error":{"message":null,"message":"m"}})", "duplicate field `message` at line 1 column 34"},
      {R"({"message":null,"error":null,"message":null})", "duplicate field `message` at line 1 column 38"},
      {R"(["t",null])", "invalid length 2, expected struct TranscriptionWire with 3 elements at line 1 column 10"},
      {R"([])", "invalid length 0, expected struct TranscriptionWire with 3 elements at line 1 column 2"},
      {R"([null,[],null])", "invalid length 0, expected struct TranscriptionWireError with 1 element at line 1 column 8"},
      {R"([null,null,null,null])", "trailing characters at line 1 column 17"},
      {R"("just text")", "invalid type: string \"just text\", expected struct TranscriptionWire at line 1 column 11"},
      {R"(null)", "invalid type: null, expected struct TranscriptionWire at line 1 column 4"},
      {R"(42)", "invalid type: integer `42`, expected struct TranscriptionWire at line 1 column 2"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"Unauthorized", "expected value at line 1 column 1"},
      {"<html><body>Bad Gateway</body></html>", "expected value at line 1 column 1"},
      {R"({"text":"x"} {})", "trailing characters at line 1 column 14"},
      {R"({"text":"x")", "EOF while parsing an object at line 1 column 11"},
  };
  for (const auto& c : cases) EXPECT_EQ(wire_error_of(c.body), c.error) << c.body;
}

}  // namespace
}  // namespace quorvex::records::stored
