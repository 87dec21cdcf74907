// A message's wire text written straight from its fields against the message object's dump, and the one-pass
// check of a call's arguments against the JSON library's strict parse.
#include "llm/message_wire_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>
#include <vector>

#include "llm/message_serialisation.h"
#include "llm/request_body.h"
#include "support/json_dump.h"
#include "support/json_value_check.h"

namespace quorvex::llm {
namespace {

// The library's strict parse of one value, at most 128 deep: what the arguments were checked by before.
struct LibraryCheck {
  std::size_t depth = 0;
  bool too_deep = false;
  bool enter() {
    if (++depth > 128) {
      too_deep = true;
      return false;
    }
    return true;
  }
  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(Json::number_integer_t) { return true; }
  bool number_unsigned(Json::number_unsigned_t) { return true; }
  bool number_float(Json::number_float_t, const Json::string_t&) { return true; }
  bool string(Json::string_t&) { return true; }
  bool binary(Json::binary_t&) { return true; }
  bool start_object(std::size_t) { return enter(); }
  bool key(Json::string_t&) { return true; }
  bool end_object() { return --depth, true; }
  bool start_array(std::size_t) { return enter(); }
  bool end_array() { return --depth, true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
};

bool library_accepts(std::string_view text) {
  LibraryCheck check;
  return Json::sax_parse(text, &check, Json::input_format_t::json, true) && !check.too_deep;
}

TEST(JsonValueCheckTest, AcceptsExactlyWhatTheLibrarysStrictParseAccepts) {
  std::vector<std::string> cases = {
      "{}", "[]", "0", "-0", "01", "1.", ".5", "1.5", "-1.5e+10", "1E5", "1e", "1e+", "-", "--1", "+1", "1 2",
      "true", "tru", "truex", "false", "null", "nul", "\"\"", "\"a\"", "\"a", "\"\\u00e9\"", "\"\\u00G0\"",
      "\"\\ud83d\\ude00\"", "\"\\ud83d\"", "\"\\ude00\"", "\"\\ud83d\\u0041\"", "\"\\x\"", "\"\\/\\b\\f\\n\\r\\t\"",
      std::string("\"a\x01\"", 4), std::string("\"a\0b\"", 5), "\"\x7f\"", "\"caf\xc3\xa9\"", "\"\xc3\"",
      "\"\xc0\x80\"", "\"\xe0\x80\x80\"", "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"", "\"\xf0\x9f\x98\x80\"",
      "\"\xff\"", "\xef\xbb\xbf{}", "\xef\xbb{}", "\xef{}", " {} ", "{\"a\":1,}", "[1,]", "[,1]", "{\"a\" 1}",
      "{\"a\":}", "{1:2}", "{\"a\":1 \"b\":2}", "[1 2]", "{\"a\":[1,{\"b\":null}],\"c\":\"d\"}", "1e400", "-1e400",
      "1e-400", "123456789012345678901234567890", std::string(400, '9'), "-" + std::string(400, '9'),
      "18446744073709551615", "18446744073709551616", "-9223372036854775808", "-9223372036854775809",
      "[1]x", "{}{}", "\t\n\r [ 1 , 2 ] \r\n", "\v1", "[1,\v2]", "1.0e+", "0.0", "-0.0e-0",
  };
  std::string deep;
  for (int depth : {127, 128, 129, 300}) {
    deep = std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
    cases.push_back(deep);
    std::string objects;
    for (int i = 0; i < depth; ++i) objects += "{\"k\":";
    objects += "1" + std::string(static_cast<std::size_t>(depth), '}');
    cases.push_back(objects);
  }
  for (const std::string& text : cases) {
    EXPECT_EQ(is_one_json_value(text, 128), library_accepts(text)) << "[" << text << "]";
  }
  // Mutations of well-formed values: bytes put in, taken out or changed, from an alphabet of the bytes the
  // grammar turns on.
  const std::vector<std::string> seeds = {
      R"({"query":"cart total","n":2.50,"deep":{"a":[1,null,true,false,-3e2]},"s":"\u00e9\ud83d\ude00 caf)"
      "\xc3\xa9" R"("})",
      R"([{"path":"src/app.ts","edits":[{"old":"a\n\t\"b\"","new":"c\\d"}]},[],{}])",
      R"("a long plain string with spaces and \/ escapes")",
      "-12.5e-3",
  };
  const std::string alphabet = std::string("{}[]\":,.-+eE0129 \t\n\r\\/ubfnrtaxl") + "\x01\x7f\xc3\xa9\xed\xa0\xf0\x9f\xef\xbb\xbf\xff";
  std::mt19937 random(20270101);
  std::size_t accepted = 0;
  for (int round = 0; round < 40000; ++round) {
    std::string text = seeds[random() % seeds.size()];
    const int changes = 1 + static_cast<int>(random() % 3);
    for (int c = 0; c < changes; ++c) {
      const std::size_t at = random() % (text.size() + 1);
      const char byte = alphabet[random() % alphabet.size()];
      switch (random() % 3) {
        case 0: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), byte); break;
        case 1: if (at < text.size()) text.erase(at, 1); break;
        default: if (at < text.size()) text[at] = byte; break;
      }
    }
    const bool library = library_accepts(text);
    accepted += library;
    ASSERT_EQ(is_one_json_value(text, 128), library) << "[" << text << "]";
  }
  EXPECT_GT(accepted, 0u);  // the mutations reach both answers
}

ProviderToolCall call_of(std::string id, std::string name, std::string arguments) {
  ProviderToolCall call;
  call.id = std::move(id);
  call.function.name = std::move(name);
  call.function.arguments = std::move(arguments);
  return call;
}

// Every shape a message takes, with the texts that make writers differ: escapes, ill-formed UTF-8, markup the
// wire strips, arguments the wire trims or wraps, blank arguments, signatures and reasoning of each kind.
std::vector<ProviderChatMessage> shapes() {
  std::vector<ProviderChatMessage> messages;
  ProviderChatMessage system = new_chat_message("system", "Rules\n\t\"quoted\" \\ back\x01slash \x7f");
  system.cache_ephemeral = true;
  messages.push_back(system);
  messages.push_back(new_user_message("Grüße, 世界 🌍 — naïve café"));
  messages.push_back(with_request_list(new_user_message("look"), {"data:image/png;base64,AAAA"}));
  ProviderToolCall signed_call = call_of("call_2", "read", "");
  signed_call.thought_signature = "sig==\"x\"";
  ProviderChatMessage calls = new_assistant_tool_calls_message(
      "  ", {call_of("call_1", "workspace_query", R"( {"query": "cart", "n": 2.50} )"), signed_call,
             call_of("call_3", "edit", "not json {"), call_of("call_5", "edit", "\xc2\xa0"),
             call_of("call_6", "q", R"({"query":"50 KiB of prose \"quoted\" \\ é 🌍"})")});
  calls.reasoning = "Thinking about the cart…";
  calls.reasoning_details = Json::parse(
      R"([{"type":"reasoning.text","text":"t","signature":"s","format":"anthropic-claude-v1"},
          {"type":"reasoning.text","text":"unsigned"},{"type":"reasoning.encrypted","data":"x"}])");
  messages.push_back(calls);
  ProviderChatMessage plain_calls =
      new_assistant_tool_calls_message("Checking step 1.", {call_of("call_q0", "workspace_query", R"({"query":"x"})")});
  messages.push_back(plain_calls);
  ProviderChatMessage broken_call =
      new_assistant_tool_calls_message("Step", {call_of("call_b\xff", "read", "{\"p\":\"\xfe\"}")});
  broken_call.reasoning = "r\xff";
  messages.push_back(broken_call);
  messages.push_back(new_tool_result_message("call_1", "two files match: a.ts, b.ts"));
  messages.push_back(new_tool_result_message("call_2", std::string("broken \xff\xfe bytes")));
  messages.push_back(new_tool_result_message("call_3", ""));
  ProviderChatMessage markup =
      new_chat_message("assistant", "Before <tool_call>{\"name\":\"read\"}</tool_call> after");
  markup.reasoning = "plain reasoning";
  messages.push_back(markup);
  ProviderChatMessage markup_calls = new_assistant_tool_calls_message(
      "<tool_call>{\"name\":\"read\"}</tool_call>", {call_of("call_7", "read", "{}")});
  messages.push_back(markup_calls);
  ProviderChatMessage empty_calls = new_chat_message("assistant", "no calls");
  empty_calls.tool_calls.emplace();
  empty_calls.reasoning_details = Json::array();
  messages.push_back(empty_calls);
  ProviderChatMessage recovered = new_assistant_tool_calls_message("Done.", {call_of("call_4", "read", "{}")});
  recovered.tool_calls->front().recovered_from_text = true;
  messages.push_back(recovered);
  messages.push_back(new_user_message(""));
  messages.push_back(new_chat_message("assistant", ""));
  return messages;
}

std::string object_dump(const ProviderChatMessage& message, std::string_view model_id, const WireDialect& dialect) {
  std::vector<Json> objects;
  chat_message_to_json(std::span<const ProviderChatMessage>(&message, 1), dialect.anthropic, model_id, objects);
  if (dialect.plain_endpoint) flatten_text_only_content(objects.front());
  std::string text;
  append_json_dump(text, objects.front());
  return text;
}

TEST(MessageWireWriterTest, WritesTheObjectsDumpAndKeepsEveryFieldAsTheMessageHasIt) {
  const std::vector<std::string> models = {"anthropic/claude-sonnet-4", "google/gemini-3-pro", "deepseek/deepseek-r1",
                                           "qwen/qwen3-coder", "openai/gpt-5", "mistral/devstral", ""};
  std::size_t written_direct = 0;
  for (const std::string& model : models) {
    for (const bool openrouter : {true, false}) {
      const WireDialect dialect = wire_dialect(model, openrouter);
      for (const ProviderChatMessage& message : shapes()) {
        SCOPED_TRACE(model + (openrouter ? " openrouter " : " plain ") + message.role + ": " + message.content);
        std::optional<WrittenWireText> written =
            write_message_wire_text(message, model, dialect, std::pmr::new_delete_resource());
        const bool parts = message.images || (dialect.anthropic && message.cache_ephemeral);
        ASSERT_EQ(written.has_value(), !parts);
        if (!written) continue;
        ++written_direct;
        EXPECT_EQ(written->text, object_dump(message, model, dialect));
        const std::pmr::string text(written->text);
        const KeptWireText kept(dialect, text, written->held, written->source, KeptPartId(std::string(32, '0')));
        EXPECT_TRUE(wire_text_holds(kept, message));
        EXPECT_EQ(kept.read(kept.source.content), message.content);
        ASSERT_EQ(kept.source.tool_calls.has_value(), message.tool_calls.has_value());
        if (message.tool_calls) {
          ASSERT_EQ(kept.source.tool_calls->size(), message.tool_calls->size());
          for (std::size_t i = 0; i < message.tool_calls->size(); ++i) {
            EXPECT_EQ(kept.read((*kept.source.tool_calls)[i].arguments), (*message.tool_calls)[i].function.arguments);
            EXPECT_EQ((*kept.source.tool_calls)[i].recovered_from_text, (*message.tool_calls)[i].recovered_from_text);
          }
        }
        // The calls' stored form, counted as written, where the writer counted it.
        if (written->calls_characters) {
          Json list = Json::array();
          for (const ProviderToolCall& call : *message.tool_calls) list.push_back(tool_call_json(call));
          const Result<std::string> stored = to_json_text(list);
          ASSERT_TRUE(stored.ok());
          std::uint64_t characters = 0;
          for (const char byte : *stored) characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
          EXPECT_EQ(*written->calls_characters, characters);
        }
      }
    }
  }
  EXPECT_GT(written_direct, 0u);
}

TEST(MessageWireWriterTest, ANewCallsArgumentsAreHeldInTheTextAndItsStoredFormCounted) {
  // The usual round: a short lead and one call whose well-formed arguments carry the bulk.
  const std::string prose(50 * 1024, 'p');
  ProviderChatMessage message = new_assistant_tool_calls_message(
      "Checking step 1.", {call_of("call_q0", "workspace_query", "{\"query\":\"" + prose + "\"}")});
  const WireDialect dialect = wire_dialect("mistral/devstral", true);
  std::optional<WrittenWireText> written =
      write_message_wire_text(message, "mistral/devstral", dialect, std::pmr::new_delete_resource());
  ASSERT_TRUE(written);
  EXPECT_TRUE(written->source.tool_calls->front().arguments.in_text());
  EXPECT_TRUE(written->source.content.in_text());
  EXPECT_TRUE(written->held.empty());
  ASSERT_TRUE(written->calls_characters);
  const std::string stored = *to_json_text(Json::array({tool_call_json(message.tool_calls->front())}));
  EXPECT_EQ(*written->calls_characters, stored.size());
}

}  // namespace
}  // namespace quorvex::llm
