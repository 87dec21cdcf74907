#include "llm/message_wire_text.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "llm/kept_wire_text_release.h"
#include "llm/request_body.h"
#include "llm/sent_body_text.h"
#include "records/request_trace_keys.h"
#include "records/trace_part_id.h"
#include "support/chunked_region.h"

namespace quorvex::llm {
namespace {

using test_support::sent_body_text;

ProviderToolCall wire_call(std::string id, std::string name, std::string arguments) {
  ProviderToolCall made;
  made.id = std::move(id);
  made.function.name = std::move(name);
  made.function.arguments = std::move(arguments);
  return made;
}

// One conversation holding every shape a message takes on the wire.
std::vector<ProviderChatMessage> wire_shapes() {
  std::vector<ProviderChatMessage> messages;
  ProviderChatMessage system = new_chat_message("system", "Rules\n\t\"quoted\" \\ back\x01slash");
  system.cache_ephemeral = true;
  messages.push_back(system);
  messages.push_back(new_user_message("Grüße, 世界 🌍 — naïve café"));
  messages.push_back(with_request_list(new_user_message("look at this"),
                                       {"data:image/png;base64,AAAA", "https://example.test/b.png"}));
  ProviderToolCall signed_call = wire_call("call_2", "read", "");
  signed_call.thought_signature = "sig==";
  ProviderChatMessage calls = new_assistant_tool_calls_message(
      "  ", {wire_call("call_1", "workspace_query", R"( {"query": "cart", "n": 2.50, "deep": {"a": [1, null]}} )"),
             signed_call, wire_call("call_3", "edit", "not json {")});
  calls.reasoning = "Thinking about the cart…";
  calls.reasoning_details = Json::parse(
      R"([{"type":"reasoning.text","text":"t","signature":"s","format":"anthropic-claude-v1"},
          {"type":"reasoning.text","text":"unsigned"},{"type":"reasoning.encrypted","data":"x"}])");
  messages.push_back(calls);
  messages.push_back(new_tool_result_message("call_1", "two files match: a.ts, b.ts"));
  messages.push_back(new_tool_result_message("call_2", std::string("broken \xff\xfe bytes")));
  messages.push_back(new_tool_result_message("call_3", ""));
  ProviderChatMessage markup = new_chat_message(
      "assistant", "Before <tool_call>{\"name\":\"read\"}</tool_call> after");
  markup.reasoning = "plain reasoning";
  messages.push_back(markup);
  ProviderChatMessage recovered = new_assistant_tool_calls_message("Done.", {wire_call("call_4", "read", "{}")});
  recovered.tool_calls->front().recovered_from_text = true;
  recovered.metadata = Json{{"kept", "in the process"}};
  recovered.context_slot = 3;
  messages.push_back(recovered);
  messages.push_back(new_user_message(""));
  return messages;
}

std::string builder_body_text(std::string_view model, const std::vector<ProviderChatMessage>& messages, bool house) {
  const std::vector<Json> tools{Json::parse(R"({"type":"function","function":{"name":"read","parameters":{}}})")};
  return build_agent_chat_request_body(model, messages, tools, 0.3, std::nullopt,
                                       Json{{"only", {"anthropic"}}, {"sort", "latency"}}, "thread-1", house)
      .dump(-1, ' ', false, Json::error_handler_t::replace);
}

WrittenRequestBody kept_text_body(std::string_view model, const std::vector<ProviderChatMessage>& messages,
                            std::span<const ProviderChatMessage> more, bool house) {
  const std::vector<Json> tools{Json::parse(R"({"type":"function","function":{"name":"read","parameters":{}}})")};
  return write_agent_chat_request(model, messages, more, tools, 0.3, std::nullopt,
                                  Json{{"only", {"anthropic"}}, {"sort", "latency"}}, "thread-1", house);
}

// Each message of the record is named by the part id of the text it was sent as, in order.
void expect_part_ids_name_texts(const WrittenRequestBody& written) {
  const Json& ids = written.record["messages"];
  ASSERT_EQ(ids.size(), written.sent.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(ids[i], trace_part_id(0, written.sent[i]->text)) << "message " << i;
  }
}

// Every family of model, on both dialects: the text written from kept wire texts is the body's own text.
TEST(MessageWireTextTest, BodyTextIsTheBuiltBodysTextForEveryShapeFamilyAndDialect) {
  const std::vector<std::string> models{" anthropic/claude-opus-5 ", "google/gemini-3.6-flash",
                                        "deepseek/deepseek-v4-pro", "qwen/qwen3.8-max",
                                        "openai/gpt-5",  "meta/muse-spark-1.2",
                                        "mistral/devstral", ""};
  for (const std::string& model : models) {
    for (bool house : {true, false}) {
      SCOPED_TRACE(model + (house ? " house" : " plain"));
      const std::vector<ProviderChatMessage> messages = wire_shapes();
      const WrittenRequestBody written = kept_text_body(model, messages, {}, house);
      EXPECT_EQ(sent_body_text(written), builder_body_text(model, messages, house));
      // Written again from the kept texts, and from a copy that shares them: the same bytes.
      EXPECT_EQ(sent_body_text(kept_text_body(model, messages, {}, house)), sent_body_text(written));
      const std::vector<ProviderChatMessage> copy = messages;
      EXPECT_EQ(sent_body_text(kept_text_body(model, copy, {}, house)), sent_body_text(written));
      // The record names each message by the part id of the text sent, which the body shares with the
      // message's kept wire text.
      ASSERT_EQ(written.record["messages"].size(), messages.size());
      Json record = written.record;
      EXPECT_EQ(record[kMessagesAsPartIds], true);
      record.erase(kMessagesAsPartIds);
      expect_part_ids_name_texts(written);
      record["messages"] = Json::array();
      for (std::size_t i = 0; i < written.sent.size(); ++i) {
        EXPECT_EQ(written.sent[i].get(), messages[i].kept_wire.get()) << "message " << i;
        record["messages"].push_back(Json::parse(written.sent[i]->text));
      }
      EXPECT_EQ(record, Json::parse(sent_body_text(written)));
      SentMessageTexts texts;
      add_sent_texts(written, texts);
      for (const auto& kept : written.sent) {
        const auto found = texts.find(std::string_view(kept->part_id));
        ASSERT_NE(found, texts.end());
        EXPECT_EQ(found->second.get(), &kept->text);
      }
    }
  }
}

// Texts written once for a request (some messages holding a text of another dialect, one changed in place
// since its text was written) are read as they are by the body and the exchange cache's keep: the same bytes
// and the same kept texts as when each checks every message itself; the messages after the list are checked.
TEST(MessageWireTextTest, TextsWrittenOnceForARequestReadAsEachCheckingThemWould) {
  const std::vector<std::string> models{" anthropic/claude-opus-5 ", "google/gemini-3.6-flash", "qwen/qwen3.8-max",
                                        "openai/gpt-5", ""};
  for (const std::string& model : models) {
    for (bool house : {true, false}) {
      SCOPED_TRACE(model + (house ? " house" : " plain"));
      std::vector<ProviderChatMessage> messages = wire_shapes();
      write_wire_texts(messages, model, wire_dialect(model, !house));  // the other dialect's texts
      messages[1].content += " (edited)";
      (void)kept_wire_text(messages[4], model, wire_dialect(model, house));
      messages[4].content = "two files match: a.ts";
      std::vector<ProviderChatMessage> nudge{new_user_message("Finish now.")};
      (void)kept_wire_text(nudge.front(), model, wire_dialect(model, house));
      nudge.front().content = "Finish now, please.";

      write_wire_texts(messages, model, wire_dialect(model, house));
      const std::vector<Json> tools{Json::parse(R"({"type":"function","function":{"name":"read","parameters":{}}})")};
      const WrittenRequestBody held =
          write_agent_chat_request(model, messages, nudge, tools, 0.3, std::nullopt,
                                   Json{{"only", {"anthropic"}}, {"sort", "latency"}}, "thread-1", house, KeptTexts::hold);
      std::vector<ProviderChatMessage> all = messages;
      all.push_back(nudge.front());
      EXPECT_EQ(sent_body_text(held), builder_body_text(model, all, house));
      EXPECT_EQ(sent_body_text(held), sent_body_text(kept_text_body(model, messages, nudge, house)));
      for (const ProviderChatMessage& message : messages) {
        const KeptChatMessage checked = keep_chat_message(message);
        const KeptChatMessage trusted = keep_chat_message(message, KeptTexts::hold);
        EXPECT_EQ(trusted.wire, checked.wire);
        EXPECT_EQ(trusted.own == nullptr, checked.own == nullptr);
      }
    }
  }
}

// A conversation seated afresh for each request, as a turn's opening and seats are: each request of the turn
// takes the texts the one before wrote for the messages seated again as they were, and writes the changed ones
// afresh, and what goes out is each time the body's own text of the messages.
TEST(MessageWireTextTest, AMessageSeatedAgainAsItWasTakesTheLastRequestsText) {
  const std::string model = "vendor/some-model";
  struct Request {
    const char* what;
    std::function<void(std::vector<ProviderChatMessage>&)> change;
    bool house;
    std::vector<bool> taken;  // for each of the five messages: the last request's text taken
  };
  const std::vector<Request> requests = {
      {"the first", [](auto&) {}, true, {false, false, false, false, false}},
      {"seated again as it was", [](auto&) {}, true, {true, true, true, true, true}},
      {"the date line moved on", [](auto& m) { m[4].content = "(User's current date/time is: 03:47 UTC)"; }, true,
       {true, true, true, true, false}},
      {"the list changed and lost its cache mark", [](auto& m) {
         m[2].content = "LIKELY RELEVANT (Top 2)\n/src/cart.ts\n/src/total.ts";
         m[2].cache_ephemeral = false;
       }, true, {true, true, false, true, true}},
      {"a user message of the same text under another role", [](auto& m) { m[1].role = "system"; }, true,
       {true, false, true, true, true}},
      {"another endpoint's dialect", [](auto&) {}, false, {false, false, false, false, false}},
      {"that dialect again", [](auto&) {}, false, {true, true, true, true, true}},
  };
  std::vector<ProviderChatMessage> state = {
      new_chat_message("system", "You are the assistant.\n\t\"rules\""), new_user_message("Grüße: how is the total made?"),
      new_chat_message("system", "LIKELY RELEVANT (Top 1)\n/src/cart.ts"),
      new_chat_message("system", "TERMINAL STATUS\ncwd: /work"),
      new_chat_message("system", "(User's current date/time is: 03:46 UTC)")};
  state[0].cache_ephemeral = true;
  state[2].cache_ephemeral = true;
  state[2].context_slot = 4;
  SeatedWireTexts seated;
  std::vector<std::shared_ptr<const KeptWireText>> last(state.size());
  for (const Request& request : requests) {
    SCOPED_TRACE(request.what);
    request.change(state);
    std::vector<ProviderChatMessage> messages = state;  // made again for the request: no text of their own
    for (const ProviderChatMessage& message : messages) message.kept_wire.reset();
    write_wire_texts(messages, model, wire_dialect(model, request.house), {}, seated);
    ASSERT_EQ(seated.size(), messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
      ASSERT_TRUE(messages[i].kept_wire);
      EXPECT_EQ(messages[i].kept_wire == last[i], request.taken[i]) << "message " << i;
      EXPECT_EQ(seated[i], messages[i].kept_wire);
      last[i] = messages[i].kept_wire;
    }
    const std::vector<Json> tools{Json::parse(R"({"type":"function","function":{"name":"read","parameters":{}}})")};
    const WrittenRequestBody held =
        write_agent_chat_request(model, messages, {}, tools, 0.3, std::nullopt,
                                 Json{{"only", {"anthropic"}}, {"sort", "latency"}}, "thread-1", request.house,
                                 KeptTexts::hold);
    EXPECT_EQ(sent_body_text(held), builder_body_text(model, messages, request.house));
    expect_part_ids_name_texts(held);
  }
}

// A wake's body (its tools always, tool_choice "required") written from kept wire texts is the wake builder's
// own text, for every family on both dialects, with no tools too, and again from the texts its first write kept.
TEST(MessageWireTextTest, AWakeBodyTextIsTheWakeBuildersTextForEveryFamilyAndDialect) {
  const std::vector<std::string> models{" anthropic/claude-opus-5 ", "google/gemini-3.6-flash", "deepseek/deepseek-v4-pro",
                                        "qwen/qwen3.8-max", "openai/gpt-5", "mistral/devstral", ""};
  const std::vector<Json> driver_tools{
      Json::parse(R"({"type":"function","function":{"name":"hand_off","parameters":{"type":"object"}}})"),
      Json::parse(R"({"type":"function","function":{"name":"close","description":"Ends \"it\"."}})")};
  for (const std::string& model : models) {
    for (bool house : {true, false}) {
      for (const std::vector<Json>& tools : {driver_tools, std::vector<Json>{}}) {
        SCOPED_TRACE(model + (house ? " house" : " plain") + (tools.empty() ? " no tools" : ""));
        const std::vector<ProviderChatMessage> messages = wire_shapes();
        const std::string built = build_wake_chat_request_body(model, messages, tools, 0.2, " thread-1 ", house)
                                      .dump(-1, ' ', false, Json::error_handler_t::replace);
        const WrittenRequestBody written = write_wake_chat_request(model, messages, tools, 0.2, " thread-1 ", house);
        EXPECT_EQ(sent_body_text(written), built);
        expect_part_ids_name_texts(written);
        EXPECT_EQ(written.record[kMessagesAsPartIds], true);
        write_wire_texts(messages, model, wire_dialect(model, house));
        EXPECT_EQ(sent_body_text(write_wake_chat_request(model, messages, tools, 0.2, " thread-1 ", house,
                                                         KeptTexts::hold)),
                  built);
      }
    }
  }
}

TEST(MessageWireTextTest, TheMessagesAfterTheListFollowIt) {
  std::vector<ProviderChatMessage> messages = wire_shapes();
  const std::vector<ProviderChatMessage> nudge{new_user_message("Finish now.")};
  const std::string written = sent_body_text(kept_text_body("openai/gpt-5", messages, nudge, true));
  messages.push_back(nudge.front());
  EXPECT_EQ(written, builder_body_text("openai/gpt-5", messages, true));
  EXPECT_EQ(sent_body_text(kept_text_body("openai/gpt-5", {}, {}, true)), builder_body_text("openai/gpt-5", {}, true));
}

// A kept text is used again only while the message reads as it did, and only on its own dialect.
TEST(MessageWireTextTest, AMessageChangedInPlaceOrSentElsewhereIsWrittenAgain) {
  const std::string model = "anthropic/claude-opus-5";
  std::vector<ProviderChatMessage> messages = wire_shapes();
  (void)kept_text_body(model, messages, {}, true);
  const std::vector<ProviderChatMessage> before = messages;  // shares the kept texts
  auto changes = std::vector<void (*)(ProviderChatMessage&)>{
      [](ProviderChatMessage& m) { m.content += "!"; },
      [](ProviderChatMessage& m) { m.role = "user"; },
      [](ProviderChatMessage& m) { m.cache_ephemeral = !m.cache_ephemeral; },
      [](ProviderChatMessage& m) { m.tool_call_id = "other"; },
      [](ProviderChatMessage& m) { m.reasoning = "changed"; },
      [](ProviderChatMessage& m) { m.reasoning_details = Json::array({Json{{"type", "reasoning.summary"}}}); },
      [](ProviderChatMessage& m) { m.images = std::vector<std::string>{"https://example.test/c.png"}; },
      [](ProviderChatMessage& m) {
        m.tool_calls = std::vector<ProviderToolCall>{wire_call("call_9", "read", R"({"path":"x"})")};
      },
  };
  for (std::size_t index = 0; index < messages.size(); ++index) {
    for (std::size_t change = 0; change < changes.size(); ++change) {
      SCOPED_TRACE("message " + std::to_string(index) + ", change " + std::to_string(change));
      std::vector<ProviderChatMessage> changed = before;
      changes[change](changed[index]);
      const WrittenRequestBody written = kept_text_body(model, changed, {}, true);
      EXPECT_EQ(sent_body_text(written), builder_body_text(model, changed, true));
      expect_part_ids_name_texts(written);
    }
  }
  // A thought signature or call arguments changed inside a kept call list.
  std::vector<ProviderChatMessage> changed = before;
  changed[3].tool_calls->at(1).thought_signature.reset();
  changed[3].tool_calls->at(0).function.arguments = "{}";
  EXPECT_EQ(sent_body_text(kept_text_body(model, changed, {}, true)), builder_body_text(model, changed, true));
  // The same messages for another family and the other dialect.
  for (const std::string other : {"openai/gpt-5", "deepseek/deepseek-v4-pro"}) {
    EXPECT_EQ(sent_body_text(kept_text_body(other, before, {}, true)), builder_body_text(other, before, true));
  }
  EXPECT_EQ(sent_body_text(kept_text_body(model, before, {}, false)), builder_body_text(model, before, false));
  // What the wire never reads does not write the message again (on the dialect it was last written for).
  std::vector<ProviderChatMessage> quiet = before;
  const KeptWireText* kept = quiet[1].kept_wire.get();
  quiet[1].metadata = Json{{"note", 1}};
  quiet[1].context_slot = 7;
  (void)kept_text_body(model, quiet, {}, false);
  EXPECT_EQ(quiet[1].kept_wire.get(), kept);
}

// Every field of the two messages, the ones the wire never reads among them.
void expect_same_message(const ProviderChatMessage& left, const ProviderChatMessage& right) {
  EXPECT_EQ(left.role, right.role);
  EXPECT_EQ(left.content, right.content);
  EXPECT_EQ(left.cache_ephemeral, right.cache_ephemeral);
  EXPECT_EQ(left.tool_call_id, right.tool_call_id);
  EXPECT_EQ(left.reasoning, right.reasoning);
  EXPECT_EQ(left.reasoning_details, right.reasoning_details);
  EXPECT_EQ(left.images, right.images);
  EXPECT_EQ(left.metadata, right.metadata);
  EXPECT_EQ(left.context_slot, right.context_slot);
  ASSERT_EQ(left.tool_calls.has_value(), right.tool_calls.has_value());
  if (!left.tool_calls) return;
  ASSERT_EQ(left.tool_calls->size(), right.tool_calls->size());
  for (std::size_t i = 0; i < left.tool_calls->size(); ++i) {
    const ProviderToolCall& a = (*left.tool_calls)[i];
    const ProviderToolCall& b = (*right.tool_calls)[i];
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.function.name, b.function.name);
    EXPECT_EQ(a.function.arguments, b.function.arguments);
    EXPECT_EQ(a.thought_signature, b.thought_signature);
    EXPECT_EQ(a.recovered_from_text, b.recovered_from_text);
  }
}

// Long strings of every kind of byte the wire's writer escapes or passes, and ones it rewrites.
struct LongField {
  const char* name;
  std::string value;
  bool writes_as_is;  // the wire holds it byte for byte (so a kept text need not keep a copy)
};
std::vector<LongField> long_fields() {
  std::string controls;
  for (char c = 1; c < 0x20; ++c) controls += c;
  const auto longer = [](std::string part) {
    std::string value;
    while (value.size() < 96) value += part;
    return value;
  };
  return {
      {"prose", longer("Checking the cart total before the discount is applied. "), true},
      {"quotes and back slashes", longer(R"(say "hi" \ C:\path\to\ "\u0041" \\n )"), true},
      {"control bytes", longer(controls + "\x7f end "), true},
      {"line breaks", longer("line one\r\nline two\n\ttabbed\n"), true},
      {"unicode", longer("Grüße, 世界 🌍 — naïve café \u2028 "), true},
      {"slashes and markup", longer("</script><b>bold</b> a/b "), true},
      {"ill-formed bytes", longer(std::string("broken \xff\xfe and \xed\xa0\x80 bytes ")), false},
      {"a NUL byte", longer(std::string("before\0after ", 13)), true},
  };
}

// Every long field a message's wire text writes as it is is kept once, as its place in the text; every field
// comes back byte for byte, and the message restored writes the same body.
TEST(MessageWireTextTest, AKeptTextHoldsItsLongFieldsOnceAndGivesThemBackExactly) {
  const std::string model = "deepseek/deepseek-v4-pro";  // a family that writes the reasoning back
  for (const LongField& field : long_fields()) {
    SCOPED_TRACE(field.name);
    const std::string arguments = Json{{"query", field.value}}.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::vector<ProviderChatMessage> messages;
    messages.push_back(new_user_message(field.value));
    ProviderChatMessage calls = new_assistant_tool_calls_message(
        field.value, {wire_call("call_1", "workspace_query", field.writes_as_is ? arguments : field.value),
                      wire_call("call_2", "workspace_query", "  " + arguments + "\n")});
    calls.reasoning = field.value;
    messages.push_back(calls);
    messages.push_back(new_tool_result_message("call_1", field.value));
    ProviderChatMessage markup = new_chat_message("assistant", field.value + "<tool_call>{\"name\":\"read\"}</tool_call>");
    messages.push_back(markup);
    const std::string body = builder_body_text(model, messages, true);
    ASSERT_EQ(sent_body_text(kept_text_body(model, messages, {}, true)), body);

    const KeptWireSource& user = messages[0].kept_wire->source;
    EXPECT_EQ(user.content.in_text(), field.writes_as_is);
    const KeptWireSource& assistant = messages[1].kept_wire->source;
    EXPECT_EQ(assistant.content.in_text(), field.writes_as_is);
    EXPECT_EQ(assistant.reasoning->in_text(), field.writes_as_is);
    EXPECT_EQ(assistant.tool_calls->at(0).arguments.in_text(), field.writes_as_is);
    EXPECT_FALSE(assistant.tool_calls->at(1).arguments.in_text()) << "the wire sends the arguments trimmed";
    EXPECT_EQ(messages[2].kept_wire->source.content.in_text(), field.writes_as_is);
    EXPECT_FALSE(messages[3].kept_wire->source.content.in_text()) << "the wire sends the text without its markup";

    std::vector<ProviderChatMessage> restored;
    for (const ProviderChatMessage& message : messages) {
      const KeptChatMessage kept = keep_chat_message(message);
      ASSERT_NE(kept.wire, nullptr);
      restored.push_back(restore_chat_message(kept));
      EXPECT_TRUE(wire_text_holds(*kept.wire, restored.back()));
    }
    for (std::size_t i = 0; i < messages.size(); ++i) {
      SCOPED_TRACE("message " + std::to_string(i));
      expect_same_message(restored[i], messages[i]);
    }
    const std::vector<const KeptWireText*> texts{restored[0].kept_wire.get(), restored[1].kept_wire.get()};
    EXPECT_EQ(sent_body_text(kept_text_body(model, restored, {}, true)), body);
    EXPECT_EQ(restored[0].kept_wire.get(), texts[0]) << "a restored message uses its kept text again";
    EXPECT_EQ(restored[1].kept_wire.get(), texts[1]);

    // A byte changed anywhere in a field kept in the text is seen, and the message is written again.
    std::vector<ProviderChatMessage> changed = restored;
    changed[0].content.back() ^= 1;
    changed[1].tool_calls->at(0).function.arguments.insert(1, " ");
    changed[1].reasoning->front() ^= 1;
    changed[2].content.pop_back();
    EXPECT_FALSE(wire_text_holds(*restored[0].kept_wire, changed[0]));
    EXPECT_FALSE(wire_text_holds(*restored[1].kept_wire, changed[1]));
    EXPECT_FALSE(wire_text_holds(*restored[2].kept_wire, changed[2]));
    EXPECT_EQ(sent_body_text(kept_text_body(model, changed, {}, true)), builder_body_text(model, changed, true));
  }
}

// Every string field of a kept text, the short ones (role, a call's id, type and name, the id a tool result
// answers, a thought signature) as well as the long ones, is kept as its place in the text wherever the text
// writes it as it is, and as its own copy where it does not; each comes back byte for byte.
TEST(MessageWireTextTest, AKeptTextHoldsItsShortFieldsInItsTextAndGivesThemBackExactly) {
  struct ShortField {
    const char* name;
    std::string value;
    bool writes_as_is;
  };
  const std::vector<ShortField> fields{
      {"plain", "call_m12", true},
      {"quotes and back slashes", R"(id "q" \ b)", true},
      {"control bytes", std::string("a\x01\t\n\x1f" "b"), true},
      {"unicode", "ß世🌍 ", true},
      {"a NUL byte", std::string("x\0y", 3), true},
      {"a key's name", "role", true},
      {"ill-formed bytes", std::string("b\xff\xfe"), false},
  };
  const std::string model = "google/gemini-3-pro";  // a family that sends thought signatures
  for (const ShortField& field : fields) {
    SCOPED_TRACE(field.name);
    std::vector<ProviderChatMessage> messages;
    messages.push_back(new_user_message(field.value));
    ProviderToolCall call = wire_call(field.value, field.value, "{}");
    call.type = field.value;
    call.thought_signature = field.value;
    messages.push_back(new_assistant_tool_calls_message(field.value, {call, wire_call("call_2", "read", "{}")}));
    messages.push_back(new_tool_result_message(field.value, field.value));
    const std::string body = builder_body_text(model, messages, true);
    ASSERT_EQ(sent_body_text(kept_text_body(model, messages, {}, true)), body);

    const KeptWireText& user = *messages[0].kept_wire;
    EXPECT_TRUE(user.source.role.in_text());
    EXPECT_EQ(user.source.content.in_text(), field.writes_as_is);
    const KeptWireText& assistant = *messages[1].kept_wire;
    EXPECT_TRUE(assistant.source.role.in_text());
    EXPECT_EQ(assistant.source.content.in_text(), field.writes_as_is);
    const KeptWireCall& kept_call = assistant.source.tool_calls->at(0);
    EXPECT_EQ(kept_call.id.in_text(), field.writes_as_is);
    EXPECT_EQ(kept_call.name.in_text(), field.writes_as_is);
    EXPECT_EQ(kept_call.type.in_text(), field.writes_as_is);
    EXPECT_EQ(kept_call.thought_signature->in_text(), field.writes_as_is);
    EXPECT_TRUE(assistant.source.tool_calls->at(1).type.in_text()) << "a call's type is the text's \"function\"";
    const KeptWireText& result = *messages[2].kept_wire;
    EXPECT_EQ(result.source.tool_call_id->in_text(), field.writes_as_is);
    EXPECT_EQ(result.held.empty(), field.writes_as_is) << "only fields the text cannot give back are copied";

    std::vector<ProviderChatMessage> restored;
    for (const ProviderChatMessage& message : messages) restored.push_back(restore_chat_message(keep_chat_message(message)));
    for (std::size_t i = 0; i < messages.size(); ++i) {
      SCOPED_TRACE("message " + std::to_string(i));
      expect_same_message(restored[i], messages[i]);
      EXPECT_TRUE(wire_text_holds(*messages[i].kept_wire, restored[i]));
    }
    EXPECT_EQ(sent_body_text(kept_text_body(model, restored, {}, true)), body);

    // A byte changed in any short field is seen, and the message is written again.
    const auto changed = [&](std::size_t index, auto change) {
      ProviderChatMessage message = restored[index];
      change(message);
      EXPECT_FALSE(wire_text_holds(*restored[index].kept_wire, message));
    };
    changed(0, [](ProviderChatMessage& m) { m.role = "system"; });
    changed(1, [](ProviderChatMessage& m) { m.tool_calls->at(0).id.back() ^= 1; });
    changed(1, [](ProviderChatMessage& m) { m.tool_calls->at(0).function.name.front() ^= 1; });
    changed(1, [](ProviderChatMessage& m) { m.tool_calls->at(0).type += "x"; });
    changed(1, [](ProviderChatMessage& m) { m.tool_calls->at(0).thought_signature->pop_back(); });
    changed(1, [](ProviderChatMessage& m) { m.tool_calls->at(1).id = "call_3"; });
    changed(2, [](ProviderChatMessage& m) { m.tool_call_id->back() ^= 1; });
  }
}

// A kept message shares the text its message had while the message still reads as it, and comes back field for
// field whether it shared the text, was changed after it was written or never had one.
TEST(MessageWireTextTest, AKeptMessageComesBackFieldForFieldAndSharesAStillTrueText) {
  const std::string model = "anthropic/claude-opus-5";
  std::vector<ProviderChatMessage> messages = wire_shapes();
  (void)kept_text_body(model, messages, {}, true);
  messages[0].metadata = Json{{"seats", Json::array({"a.ts"})}};
  messages[1].context_slot = 3;
  messages[2].content += " (changed after its text was written)";
  messages[3].tool_calls->at(2).recovered_from_text = true;  // the wire never reads the mark
  messages.push_back(new_user_message("never written"));
  for (std::size_t index = 0; index < messages.size(); ++index) {
    SCOPED_TRACE("message " + std::to_string(index));
    const ProviderChatMessage& message = messages[index];
    const KeptChatMessage kept = keep_chat_message(message);
    const bool text_still_true = index <= 1 || (index > 3 && index + 1 < messages.size());
    EXPECT_EQ(kept.wire != nullptr, text_still_true);
    if (text_still_true) {
      EXPECT_EQ(kept.wire.get(), message.kept_wire.get());
    }
    const ProviderChatMessage restored = restore_chat_message(kept);
    expect_same_message(restored, message);
    EXPECT_EQ(restored.kept_wire.get(), kept.wire.get());
  }
  // The restored conversation writes the same body as the one kept.
  std::vector<ProviderChatMessage> restored;
  for (const ProviderChatMessage& message : messages) restored.push_back(restore_chat_message(keep_chat_message(message)));
  EXPECT_EQ(sent_body_text(kept_text_body(model, restored, {}, true)), builder_body_text(model, messages, true));
}

// A kept text copied into a region (as the exchange cache keeps a conversation between turns) holds every
// string and list of it there, reads as its message as the original did, gives every field back and writes
// the same body; the region's memory goes with the last copy.
TEST(MessageWireTextTest, AKeptTextCopiedIntoARegionHoldsItAllThereAndReadsTheSame) {
  const std::string long_field(300, 'q');
  for (const std::string model : {"anthropic/claude-opus-5", "openai/gpt-5", "google/gemini-3-pro"}) {
    SCOPED_TRACE(model);
    std::vector<ProviderChatMessage> messages = wire_shapes();
    messages.push_back(new_user_message(long_field + " \"quoted\" and\nbroken"));
    messages.push_back(new_assistant_tool_calls_message(
        long_field, {wire_call("call_long_id_0123456789abcdef", "workspace_query",
                               Json{{"query", long_field}}.dump())}));
    messages.back().reasoning = long_field + " reasoning";
    messages.push_back(new_tool_result_message("call_long_id_0123456789abcdef", long_field + " answer"));
    const std::string body = sent_body_text(kept_text_body(model, messages, {}, true));

    std::shared_ptr<ChunkedRegion> region = ChunkedRegion::make();
    std::vector<ProviderChatMessage> copied;
    std::size_t text_bytes = 0;
    for (const ProviderChatMessage& message : messages) {
      ASSERT_NE(message.kept_wire, nullptr);
      KeptChatMessage kept = keep_chat_message(message);
      if (kept.wire) {
        kept.wire = kept_wire_text_in(*kept.wire, region.get());
        EXPECT_EQ(kept.wire->memory(), region.get());
        EXPECT_EQ(kept.wire->text, message.kept_wire->text);
        EXPECT_EQ(kept.wire->part_id, message.kept_wire->part_id);
        EXPECT_TRUE(wire_text_holds(*kept.wire, message));
        text_bytes += kept.wire->text.size();
      }
      copied.push_back(restore_chat_message(kept));
    }
    EXPECT_GT(region->live_bytes(), text_bytes) << "the texts, their records and their fields";
    for (std::size_t i = 0; i < messages.size(); ++i) {
      SCOPED_TRACE("message " + std::to_string(i));
      expect_same_message(copied[i], messages[i]);
    }
    const WrittenRequestBody again = kept_text_body(model, copied, {}, true);
    EXPECT_EQ(sent_body_text(again), body);
    for (std::size_t i = 0; i < copied.size(); ++i) {
      if (copied[i].kept_wire && copied[i].kept_wire->memory() == region.get()) {
        EXPECT_EQ(again.sent[i].get(), copied[i].kept_wire.get()) << "message " << i << " sent its region text";
      }
    }
    SentMessageTexts texts;
    add_sent_texts(again, texts);
    for (const auto& [id, text] : texts) EXPECT_EQ(trace_part_id(0, *text), id);

    std::vector<ProviderChatMessage> changed = copied;
    changed[changed.size() - 2].tool_calls->at(0).function.arguments.back() = ' ';
    changed.back().content.front() ^= 1;
    EXPECT_FALSE(wire_text_holds(*copied[copied.size() - 2].kept_wire, changed[changed.size() - 2]));
    EXPECT_FALSE(wire_text_holds(*copied.back().kept_wire, changed.back()));

    const ChunkedRegion* held = region.get();
    region.reset();
    texts.clear();
    changed.clear();
    EXPECT_GT(held->live_bytes(), 0u) << "the copies keep the region";
  }
}


// A field is kept as its place in the text also where earlier strings of the text begin as it does (a long
// opening in common, or the whole field as the start of a longer one), and comes back byte for byte.
TEST(MessageWireTextTest, AFieldIsFoundPastEarlierStringsThatBeginAsItDoes) {
  const std::string model = "deepseek/deepseek-v4-pro";  // a family that writes the reasoning back
  const std::string common = std::string(80, 'x') + "\"quoted\" \\ \n\t\x01 Grüße ";
  for (const auto& [first, second] : std::vector<std::pair<std::string, std::string>>{
           {common + "and more", common},
           {common, common + "and more"},
           {common + "one", common + "two"},
           {common, common}}) {
    ProviderChatMessage calls = new_assistant_tool_calls_message(first, {wire_call("call_1", "workspace_query", "{}")});
    calls.reasoning = second;
    std::vector<ProviderChatMessage> messages{calls, new_tool_result_message("call_1", second + first)};
    const std::string body = builder_body_text(model, messages, true);
    ASSERT_EQ(sent_body_text(kept_text_body(model, messages, {}, true)), body);
    const KeptWireText& assistant = *messages[0].kept_wire;
    EXPECT_TRUE(assistant.source.content.in_text());
    EXPECT_TRUE(assistant.source.reasoning->in_text());
    EXPECT_EQ(assistant.read(assistant.source.content), first);
    EXPECT_EQ(assistant.read(*assistant.source.reasoning), second);
    EXPECT_TRUE(messages[1].kept_wire->source.content.in_text());
    EXPECT_EQ(messages[1].kept_wire->read(messages[1].kept_wire->source.content), second + first);
    for (const ProviderChatMessage& message : messages) EXPECT_TRUE(wire_text_holds(*message.kept_wire, message));
  }
}

}  // namespace
}  // namespace quorvex::llm
