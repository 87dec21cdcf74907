#include "llm/chunk_span_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "llm/stream_chunk_parser.h"
#include "testing/stream_parse_outcome.h"

namespace quorvex::llm {
namespace {

using testing::parse_outcome;
using testing::with_unknown_member;

// Chunks of every kind the reader takes or declines: escapes, \u escapes and surrogate pairs,
// malformed UTF-8, nulls, missing and unknown members, values to pass over, numbers, blanks.
const std::vector<std::string> kTrickyChunks = {
    R"({"id":"gen-1","provider":"P","model":"vendor/m","object":"chat.completion.chunk","created":1765960000,"choices":[{"index":0,"delta":{"role":"assistant","content":"Hello","reasoning":null},"finish_reason":null,"native_finish_reason":null,"logprobs":null}]})",
    R"({"choices":[{"delta":{"content":"q\"b\\s\/\b\f\n\r\t end"}}]})",
    R"({"choices":[{"delta":{"content":"\u00e9\u4E2D\ud83d\ude00 \u0041"}}]})",
    R"({"choices":[{"delta":{"content":"nul\u0000byte"}}]})",
    R"({"choices":[{"delta":{"content":"lone \ud800 high"}}]})",
    R"({"choices":[{"delta":{"content":"lone \udc00 low"}}]})",
    R"({"choices":[{"delta":{"content":"high \ud800\u0041 then letter"}}]})",
    R"({"choices":[{"delta":{"content":"bad \u12g4 hex"}}]})",
    R"({"choices":[{"delta":{"content":"bad \x escape"}}]})",
    "{\"choices\":[{\"delta\":{\"content\":\"raw \xc3\xa9 \xf0\x9f\x98\x80 \xe4\xb8\xad\"}}]}",
    "{\"choices\":[{\"delta\":{\"content\":\"bad \xff byte\"}}]}",
    "{\"choices\":[{\"delta\":{\"content\":\"overlong \xc0\xaf\"}}]}",
    "{\"choices\":[{\"delta\":{\"content\":\"surrogate \xed\xa0\x80 coded\"}}]}",
    "{\"choices\":[{\"delta\":{\"content\":\"cut \xe2\x82\"}}]}",
    "{\"choices\":[{\"delta\":{\"content\":\"past max \xf4\x90\x80\x80\"}}]}",
    "{\"choices\":[{\"delta\":{\"content\":\"escaped then bad \\n \xff\"}}]}",
    "{\"choices\":[{\"delta\":{\"content\":\"tab\tinside\"}}]}",
    R"({"choices":[{"delta":{"content":null,"reasoning":"thinking","reasoning_content":"other"}}]})",
    R"({"choices":[{"delta":{"reasoning":"","reasoning_content":"from content field"}}]})",
    R"({"choices":[{"delta":{"reasoning_details":[]}}]})",
    R"({"choices":[{"delta":{"reasoning_details":null,"content":"after null details"}}]})",
    R"({"choices":[{"delta":{"reasoning_details":[{"type":"reasoning.text","text":"detail text","index":0}]}}]})",
    R"({"choices":[{"delta":{"refusal":"I cannot"}}]})",
    R"({"choices":[{"delta":null}]})",
    R"({"choices":[{"finish_reason":"null"}]})",
    R"({"choices":[{"delta":{}}],"model":"  "})",
    R"({"choices":null,"model":null})",
    R"({"choices":[]})",
    R"({"choices":{}})",
    R"({"choices":[1]})",
    R"({"choices":[{"delta":{"content":"first"}},{"delta":{"content":"second choice"}}]})",
    R"({"choices":[{"delta":{"content":"a"},"extra":1}]})",
    R"({"choices":[{"delta":{"content":"b","audio":{"x":1}}}]})",
    R"({"choices":[{"delta":{"content":7}}]})",
    R"({"choices":[{"delta":{"content":"dup one","content":"dup two"}}]})",
    R"({"model":"one","model":"two","choices":[]})",
    R"({"choices":[{"delta":{"con\u0074ent":"escaped key"}}]})",
    R"({"choices":[{"index":0,"delta":{"content":" skip "},"logprobs":{"content":[{"token":"a","logprob":-0.25,"bytes":[97,-1,0.5],"top_logprobs":[]}],"x":[true,false,null,"s\"q",{}]}}]})",
    R"({"created":1e999,"choices":[{"delta":{"content":"overflowing created"}}]})",
    R"({"created":1E2,"choices":[{"delta":{"content":"exponent created"}}]})",
    R"({"created":01,"choices":[{"delta":{"content":"leading zero"}}]})",
    R"({"created":-0.5,"choices":[{"delta":{"content":"negative fraction"}}]})",
    R"({"created":1.,"choices":[{"delta":{"content":"bare point"}}]})",
    R"({"created":-,"choices":[{"delta":{"content":"bare minus"}}]})",
    R"({"created":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]],"choices":[{"delta":{"content":"deep"}}]})",
    " \t{ \"choices\" :\t[ { \"delta\" : { \"content\" : \"blanks\" } , \"finish_reason\" : null } ] }\r \t",
    R"({"choices":[{"delta":{"content":"trailing"}}]} x)",
    R"({"choices":[{"delta":{"content":"trailing comma"}}]},)",
    R"({"choices":[{"delta":{"content":"member comma"},}]})",
    R"({"choices":[{"delta":{"content":"unclosed"}}])",
    R"([{"choices":[]}])",
    R"("text")",
    R"(42)",
    R"({})",
    R"({"usage":{"prompt_tokens":3,"completion_tokens":4,"total_tokens":7},"choices":[]})",
    R"({"usage":null,"choices":[]})",
    R"({"choices":[{"delta":{"tool_calls":[{"index":0,"id":"call_a","type":"function","function":{"name":"write_file","arguments":"{\"pa"}}]}}]})",
    R"({"choices":[{"delta":{"tool_calls":[{"index":0,"function":{"arguments":"th\": 1}"}}]}}]})",
    R"({"choices":[{"delta":{"tool_calls":[{"index":2,"id":"","function":{"name":"","arguments":""}},{"index":null,"function":null}]}}]})",
    R"({"choices":[{"delta":{"tool_calls":[{"index":1,"id":"call_b","function":{"name":"read","arguments":{"path":"a"}}}]}}]})",
    R"({"choices":[{"delta":{"tool_calls":[{"index":1.5,"function":{"arguments":"x"}}]}}]})",
    R"({"choices":[{"delta":{"tool_calls":[{"index":-0,"function":{"arguments":"y"}}]}}]})",
    R"({"choices":[{"delta":{"tool_calls":[{"index":99999999999999999999,"function":{"arguments":"z"}}]}}]})",
    R"({"choices":[{"delta":{"tool_calls":[{"index":3,"extra_content":{"google":{"thought_signature":"sig"}},"function":{"name":"g"}}]}}]})",
    R"({"choices":[{"delta":{"tool_calls":[{"index":4,"name":"top level name","arguments":"w"}]}}]})",
    R"({"choices":[{"delta":{"tool_calls":[]}}]})",
    R"({"choices":[{"delta":{"tool_calls":null,"content":"no calls"}}]})",
    R"({"choices":[{"delta":{"tool_calls":[7]}}]})",
    R"({"choices":[{"delta":{"content":""},"finish_reason":"tool_calls"}]})",
};

TEST(ChunkSpanReader, ReadsTheCommonChunkAsSpansOfThePayload) {
  ChunkSpanReader reader;
  const std::string payload = kTrickyChunks[0];
  const ChunkSpans* spans = reader.read(payload);
  ASSERT_NE(spans, nullptr);
  EXPECT_EQ(spans->model, "vendor/m");
  EXPECT_TRUE(spans->has_choice);
  EXPECT_TRUE(spans->has_delta);
  EXPECT_EQ(spans->content, "Hello");
  EXPECT_TRUE(spans->reasoning.empty());
  EXPECT_TRUE(spans->finish_reason.empty());
  // A string without escapes is a span of the payload itself.
  EXPECT_GE(spans->content.data(), payload.data());
  EXPECT_LE(spans->content.data() + spans->content.size(), payload.data() + payload.size());

  const std::string tools = R"({"choices":[{"delta":{"tool_calls":[{"index":5,"id":"call_x","type":"function","function":{"name":"n","arguments":"{\"a\":"}},{"function":{"arguments":"1}"}}]},"finish_reason":"tool_calls"}]})";
  spans = reader.read(tools);
  ASSERT_NE(spans, nullptr);
  ASSERT_EQ(spans->tool_calls.size(), 2u);
  EXPECT_EQ(spans->tool_calls[0].index, 5u);
  EXPECT_EQ(spans->tool_calls[0].id, "call_x");
  EXPECT_EQ(spans->tool_calls[0].name, "n");
  EXPECT_EQ(spans->tool_calls[0].arguments, R"({"a":)");
  EXPECT_EQ(spans->tool_calls[1].index, 0u);
  EXPECT_EQ(spans->tool_calls[1].arguments, "1}");
  EXPECT_EQ(spans->finish_reason, "tool_calls");
  EXPECT_TRUE(spans->content.empty());  // renewed by the read
}

TEST(ChunkSpanReader, UnescapesEveryStringThatHoldsAnEscape) {
  ChunkSpanReader reader;
  const ChunkSpans* spans = reader.read(
      R"({"model":"m\/x","choices":[{"delta":{"content":"a\"b\\c\n\u00e9\ud83d\ude00\u0000","reasoning":"\tr"}}]})");
  ASSERT_NE(spans, nullptr);
  EXPECT_EQ(spans->model, "m/x");
  EXPECT_EQ(spans->content, std::string_view("a\"b\\c\n\xc3\xa9\xf0\x9f\x98\x80\0", 13));
  EXPECT_EQ(spans->reasoning, "\tr");
}

TEST(ChunkSpanReader, DeclinesWhatItDoesNotKnowOrWhatIsNotJson) {
  const std::vector<std::string> declined = {
      R"({"usage":{"total_tokens":1},"choices":[]})",
      R"({"error":{"message":"x"}})",
      R"({"choices":[{"delta":{"audio":{}}}]})",
      R"({"choices":[{"delta":{"content":"a","content":"b"}}]})",
      R"({"choices":[{"delta":{"content":7}}]})",
      R"({"choices":[{"delta":{"tool_calls":[{"index":-1}]}}]})",
      R"({"choices":[{"delta":{"tool_calls":[{"index":1.0}]}}]})",
      R"({"choices":[{"delta":{"tool_calls":[{"index":12345678901234567890}]}}]})",
      R"({"choices":[{"delta":{"tool_calls":[{"function":{"arguments":[1]}}]}}]})",
      R"({"choices":[{"delta":{"reasoning_details":[{}]}}]})",
      R"({"created":2e3,"choices":[]})",
      R"({"choices":[{"delta":{"content":"\ud800"}}]})",
      R"({"choices":[{"delta":{"content":"\udfff"}}]})",
      "{\"choices\":[{\"delta\":{\"content\":\"\xed\xbf\xbf\"}}]}",
      "{\"choices\":[{\"delta\":{\"content\":\"\x01\"}}]}",
      R"({"choices":[]} {})",
      R"({"choices":[])",
      R"({"choices" [])",
      R"([])",
      "",
  };
  ChunkSpanReader reader;
  for (const auto& payload : declined) EXPECT_EQ(reader.read(payload), nullptr) << payload;
  // Still reads after declining.
  EXPECT_NE(reader.read(R"({"choices":[]})"), nullptr);
}

// A string reads as the JSON reader reads it wherever a byte that needs a look of its own falls
// among its bytes (they are passed over eight at a time), and a string the JSON reader rejects is
// declined.
TEST(ChunkSpanReader, ReadsEveryStringAsTheJsonReaderDoes) {
  const std::vector<std::string> specials = {"\\\"", "\\\\", "\\n", "\\u00e9", "\\ud83d\\ude00", "\xc3\xa9",
                                             "\xf0\x9f\x98\x80", "\x7f", "\x1f", "\t", "\xff", "\xc3", "\\ud800", "\\q"};
  ChunkSpanReader reader;
  std::size_t read = 0;
  for (const auto& special : specials) {
    for (std::size_t before = 0; before <= 17; ++before) {
      for (const std::size_t after : {0, 1, 7, 8, 9}) {
        const std::string text = std::string(before, 'a') + special + std::string(after, 'z');
        const std::string payload = R"({"choices":[{"delta":{"content":")" + text + R"("}}]})";
        const ChunkSpans* spans = reader.read(payload);
        const Json parsed = Json::parse(payload, nullptr, false);
        if (parsed.is_discarded()) {
          EXPECT_EQ(spans, nullptr) << payload;
          continue;
        }
        ASSERT_NE(spans, nullptr) << payload;
        EXPECT_EQ(spans->content, parsed["choices"][0]["delta"]["content"].get<std::string>()) << payload;
        ++read;
      }
    }
  }
  EXPECT_GT(read, 500u);
}

// The parser gives the same outcome whether a chunk is read as spans or as JSON, chunk by chunk and
// for the whole table as one stream.
TEST(ChunkSpanReader, ParserOutcomeIsTheSameAsReadingTheChunkAsJson) {
  std::size_t taken = 0;
  ChunkSpanReader reader;
  std::vector<std::string> as_json;
  for (const auto& payload : kTrickyChunks) {
    if (reader.read(payload) != nullptr) ++taken;
    const std::string unread = with_unknown_member(payload);
    EXPECT_EQ(reader.read(unread), nullptr) << unread;
    EXPECT_EQ(parse_outcome({payload}), parse_outcome({unread})) << payload;
    as_json.push_back(unread);
  }
  EXPECT_GE(taken, 25u);  // the table exercises the span path, not only the fall-back
  EXPECT_EQ(parse_outcome(kTrickyChunks), parse_outcome(as_json));

  StreamParserLimits limits;
  limits.max_tool_slots = 2;
  limits.max_reply_bytes = 40;
  EXPECT_EQ(parse_outcome(kTrickyChunks, limits), parse_outcome(as_json, limits));
}

}  // namespace
}  // namespace quorvex::llm
