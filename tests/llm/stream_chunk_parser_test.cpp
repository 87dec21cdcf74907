#include "llm/stream_chunk_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "llm/tool_transport_strip.h"
#include "support/text.h"

namespace quorvex::llm {
namespace {

std::string sse_data_line(const Json& chunk) { return "data: " + chunk.dump() + "\n\n"; }

Json content_delta_chunk(std::string text) { return {{"choices", {{{"delta", {{"content", std::move(text)}}}}}}}; }

Json tool_chunk(Json entry) { return {{"choices", {{{"delta", {{"tool_calls", Json::array({std::move(entry)})}}}}}}}; }

// Records what the sink saw, in a compact readable form.
class ParserTest : public ::testing::Test {
 protected:
  StreamChunkParser make(StreamParserLimits limits = {}) {
    return StreamChunkParser("requested/model", "OpenRouter",
                             [this](const StreamDelta& delta) { seen.push_back(delta); }, limits);
  }

  std::vector<StreamDelta> seen;
};

// 63 and 64 characters: below and at the length from which a resend of the whole text collapses.
const std::string kShortText = [] {
  std::string text;
  for (int i = 0; i < 12; ++i) text += "word ";
  return text + "end";
}();
const std::string kLongText = kShortText + ".";

TEST(StreamTextMerge, AppendsEveryFragmentButAResendOfALongText) {
  ASSERT_EQ(kShortText.size(), 63u);
  ASSERT_EQ(kLongText.size(), kCumulativeResendMinChars);
  // 40 characters of two bytes: 80 bytes, still below the mark, which counts characters.
  std::string wide;
  for (int i = 0; i < 40; ++i) wide += "\xC3\xA9";
  std::string wide_long = wide;
  for (int i = 40; i < 64; ++i) wide_long += "\xC3\xA9";
  const std::string line = "  const total = items.reduce((sum, item) => sum + item.price, 0);\n";
  const struct {
    std::string merged;
    std::string fragment;
    std::string added;
  } cases[] = {
      {"", "x", "x"},
      {"x", "", ""},
      {"Hel", "lo", "lo"},
      {"abc", "cde", "cde"},
      {"ab", "b", "b"},
      {"f(g(x)", ")", ")"},
      {"line\n", "\n", "\n"},
      // Real repeats are text, as the provider sent it.
      {"1", "1", "1"},
      {"ha", "ha", "ha"},
      {"haha", "ha!", "ha!"},
      {"same", "same", "same"},
      {"ab", "abcd", "abcd"},
      {"x\n" + line, line, line},
      {"Intro. The quick brown fox", "The quick brown fox", "The quick brown fox"},
      {"Intro. The quick brown fox", "The quick brown fox jumps", "The quick brown fox jumps"},
      {"aaaaaaaaaaaaaaaaaaaa", "aaaaaaaaaaaaaaaaab", "aaaaaaaaaaaaaaaaab"},
      {kShortText, kShortText, kShortText},
      {kShortText, kShortText + " more", kShortText + " more"},
      {wide, wide + "!", wide + "!"},
      // A long text sent again, or again and more: only what follows it is new.
      {kLongText, kLongText, ""},
      {kLongText, kLongText + " more", " more"},
      {wide_long, wide_long + "!", "!"},
      {kLongText, kLongText.substr(1) + " more", kLongText.substr(1) + " more"},
  };
  for (const auto& c : cases) {
    for (auto merge : {&merge_stream_text, &merge_tool_arguments}) {
      std::string merged = c.merged;
      EXPECT_EQ(merge(merged, c.fragment), c.added) << c.merged << " + " << c.fragment;
      EXPECT_EQ(merged, c.merged + c.added);
    }
  }
}

TEST(StreamTextMerge, ArgumentsKeepEveryPieceAsSent) {
  const struct {
    const char* merged;
    const char* fragment;
    const char* added;
  } cases[] = {
      {"{}", "}", "}"}, {"{", "{}", "{}"}, {"{}", "{}", "{}"}, {"", "{\"a\"", "{\"a\""}, {"{\"a\":", "1}", "1}"},
      {"{\"a\":", "{\"a\":1}", "{\"a\":1}"},
  };
  for (const auto& c : cases) {
    std::string merged = c.merged;
    EXPECT_EQ(merge_tool_arguments(merged, c.fragment), c.added) << c.merged << " + " << c.fragment;
    EXPECT_EQ(merged, std::string(c.merged) + c.added);
  }
}

// Pieces as a provider streams them, through the whole parser: repeated pieces stay, in the
// content, the reasoning and the tool-call arguments; the whole long content sent again at the end
// adds nothing.
TEST_F(ParserTest, RepeatedPiecesAreKept) {
  auto parser = make();
  const std::string line = "  const total = items.reduce((sum, item) => sum + item.price, 0);\n";
  std::string stream;
  for (const char* piece : {"ha", "ha", "ha!"}) {
    stream += sse_data_line({{"choices", {{{"delta", {{"reasoning", piece}}}}}}});
  }
  for (const std::string& piece : {std::string("1"), std::string("1"), std::string(" files changed\n"), line, line}) {
    stream += sse_data_line(content_delta_chunk(piece));
  }
  const std::string content = "11 files changed\n" + line + line;
  stream += sse_data_line(content_delta_chunk(content));
  for (const char* piece : {"{\"a\":", "{\"a\":", "1}"}) {
    stream += sse_data_line(tool_chunk({{"index", 0}, {"id", "c1"}, {"function", {{"name", "f"}, {"arguments", piece}}}}));
  }
  EXPECT_EQ(parser.feed(stream), StreamStep::more);
  EXPECT_EQ(parser.content(), content);
  EXPECT_EQ(parser.reasoning(), "hahaha!");
  const StreamedCompletion result = parser.completion(Json::object());
  ASSERT_EQ(result.tool_calls.size(), 1u);
  EXPECT_EQ(result.tool_calls[0].function.arguments, "{\"a\":{\"a\":1}");
  std::vector<std::string> shown;
  for (const StreamDelta& delta : seen) {
    if (const auto* text = std::get_if<ContentDelta>(&delta)) shown.push_back(text->text);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"1", "1", " files changed\n", line, line}));
}

TEST(StreamTextMerge, ArgumentsTextAndReasoningText) {
  const Json object = {{"a", 1}};
  EXPECT_EQ(tool_arguments_text(&object), R"({"a":1})");
  const Json text = "{\"b\"";
  EXPECT_EQ(tool_arguments_text(&text), "{\"b\"");
  for (const Json& nothing : {Json(nullptr), Json(true), Json(3), Json("")}) {
    EXPECT_FALSE(tool_arguments_text(&nothing)) << nothing.dump();
  }
  EXPECT_FALSE(tool_arguments_text(nullptr));

  EXPECT_EQ(delta_reasoning_text({{"reasoning", "r"}, {"reasoning_content", "c"}}), "r");
  EXPECT_EQ(delta_reasoning_text({{"reasoning", ""}, {"reasoning_content", "c"}}), "c");
  const Json details = {{"reasoning_details",
                         {{{"text", "a"}}, {{"summary", "b"}}, {{"text", "a"}}, {{"text", ""}, {"summary", "c"}}, 5}}};
  EXPECT_EQ(delta_reasoning_text(details), "abc");
  EXPECT_FALSE(delta_reasoning_text({{"reasoning_details", {{{"data", "x"}}}}}));
}

TEST(StreamProgress, PayloadTest) {
  EXPECT_FALSE(delta_has_payload({{"content", ""}}));
  EXPECT_FALSE(delta_has_payload({{"role", "assistant"}}));
  EXPECT_FALSE(delta_has_payload({{"tool_calls", Json::array()}}));
  EXPECT_TRUE(delta_has_payload({{"content", "x"}}));
  EXPECT_TRUE(delta_has_payload({{"refusal", "no"}}));
  EXPECT_FALSE(delta_has_payload({{"refusal", ""}}));
  EXPECT_TRUE(delta_has_payload({{"tool_calls", {{{"index", 0}}}}}));
  EXPECT_TRUE(delta_has_payload({{"reasoning", {{"a", 1}}}}));
  EXPECT_TRUE(delta_has_payload({{"reasoning_content", "t"}}));
  EXPECT_FALSE(delta_has_payload({{"reasoning_content", ""}}));
  EXPECT_TRUE(delta_has_payload({{"reasoning_details", {1}}}));
}

TEST(StreamUsable, ToolCallsOrFinishedContent) {
  std::vector<StreamToolSlot> none;
  std::vector<StreamToolSlot> blank(2);
  blank[1].emplace();
  blank[1]->function.name = "  ";
  std::vector<StreamToolSlot> named(1);
  named[0].emplace();
  named[0]->function.name = "read";
  EXPECT_TRUE(is_stream_usable("", named, ""));
  EXPECT_FALSE(is_stream_usable("", blank, "stop"));
  for (const char* finish : {"stop", "length", "end_turn"}) EXPECT_TRUE(is_stream_usable(" hi ", none, finish));
  EXPECT_FALSE(is_stream_usable("hi", none, "tool_calls"));
  EXPECT_FALSE(is_stream_usable("hi", none, ""));
  EXPECT_FALSE(is_stream_usable(" \n ", none, "stop"));
}

TEST(StreamToolCalls, FinishingSlots) {
  std::vector<StreamToolSlot> slots(4);
  slots[1].emplace();
  slots[1]->function.name = " read ";
  slots[2].emplace();
  slots[2]->function.arguments = "  ";
  slots[3].emplace();
  slots[3]->id = "x";
  slots[3]->function.name = "w";
  slots[3]->function.arguments = "{}";
  const auto calls = finish_streamed_tool_calls(slots);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].id, "call_synth_1");
  EXPECT_EQ(calls[0].function.name, "read");
  EXPECT_EQ(calls[1].id, "x");
  EXPECT_EQ(calls[1].function.name, "w");
  EXPECT_EQ(calls[1].function.arguments, "{}");
}

TEST(ReasoningDetailsMerge, MatchesByIdIndexOrType) {
  std::vector<Json> merged;
  // The size it grew by: an added entry's JSON text, a merged entry's new text.
  EXPECT_GT(merge_reasoning_details(merged, Json::parse(R"([{"id":"r1","type":"reasoning.text","text":"Let"}])")), 3u);
  EXPECT_EQ(merge_reasoning_details(merged, Json::parse(R"([{"id":"r1","text":" me","signature":"s1"}, 7])")), 3u);
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0]["text"], "Let me");
  EXPECT_EQ(merged[0]["signature"], "s1");

  // Index with a different type finds no match and does not fall back.
  merge_reasoning_details(merged, Json::parse(R"([{"index":0,"type":"reasoning.summary","summary":"A"}])"));
  merge_reasoning_details(merged, Json::parse(R"([{"index":0,"type":"reasoning.summary","summary":"B","format":"f"}])"));
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[1]["summary"], "AB");
  EXPECT_EQ(merged[1]["format"], "f");

  // Neither id nor index: the last entry of the same type; data merges,
  // other keys fill only gaps, an empty signature changes nothing.
  merge_reasoning_details(merged, Json::parse(R"([{"type":"reasoning.text","data":"d1","format":"x"}])"));
  merge_reasoning_details(merged, Json::parse(R"([{"type":"reasoning.text","data":"d2","signature":"","id":""}])"));
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0]["data"], "d1d2");
  EXPECT_EQ(merged[0]["format"], "x");
  EXPECT_EQ(merged[0]["signature"], "s1");
  EXPECT_EQ(merged[0]["id"], "r1");

  // An id without a match is appended.
  merge_reasoning_details(merged, Json::parse(R"([{"id":"r2","text":"new"}])"));
  EXPECT_EQ(merged.size(), 3u);
}

TEST_F(ParserTest, ReadsDataLinesAcrossChunks) {
  auto parser = make();
  // Field names are exact: "DATA" and an indented "data" are other fields, whose lines the event skips.
  const std::string ignored = content_delta_chunk("ignored").dump();
  const std::string stream = sse_data_line(content_delta_chunk("Hel")) + ": keep-alive\n" + "event: message\n" +
                             "DATA: " + ignored + "\n" + "   data: " + ignored + "\n" + "data:" +
                             content_delta_chunk("lo \xE2\x82\xAC").dump() + "\r\n\r\n" + "data: not json\n\n" +
                             "data: [1,2]\n\n";
  // Feed byte by byte: lines and a multi-byte character split over chunks.
  for (char byte : stream) ASSERT_EQ(parser.feed(std::string_view(&byte, 1)), StreamStep::more);
  EXPECT_EQ(parser.content(), "Hello \xE2\x82\xAC");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(std::get<ContentDelta>(seen[0]).text, "Hel");
  EXPECT_EQ(std::get<ContentDelta>(seen[1]).text, "lo \xE2\x82\xAC");
  EXPECT_FALSE(std::get<ContentDelta>(seen[1]).replace);
  EXPECT_TRUE(parser.progress());
}

TEST(StreamChunking, AnySplitOfTheBytesGivesTheSameResult) {
  std::string stream = ": comment\r\n\r\n";
  stream += sse_data_line({{"choices", {{{"delta", {{"reasoning_content", "r\xE2\x82\xAC"}}}}}}});
  for (int i = 0; i < 20; ++i) stream += sse_data_line(content_delta_chunk("p" + std::to_string(i) + " \xF0\x9F\x99\x82 "));
  stream += sse_data_line(tool_chunk({{"index", 1}, {"id", "a"}, {"function", {{"name", "f"}, {"arguments", "{\"k\":"}}}}));
  stream += sse_data_line(tool_chunk({{"index", 1}, {"function", {{"arguments", "[1,2]}"}}}}));
  stream += "data: {\"choices\":[{\"finish_reason\":\"stop\",\"delta\":{}}]}\r\n\r\ndata: [DONE]\n\n";

  auto collect = [&](const std::vector<std::size_t>& cuts) {
    std::string shown;
    StreamChunkParser parser("m", "OpenRouter", [&](const StreamDelta& delta) {
      if (const auto* c = std::get_if<ContentDelta>(&delta)) shown = c->replace ? c->text : shown + c->text;
    });
    std::size_t from = 0;
    StreamStep step = StreamStep::more;
    for (std::size_t cut : cuts) {
      step = parser.feed(std::string_view(stream).substr(from, cut - from));
      from = cut;
    }
    if (step == StreamStep::more) step = parser.feed(std::string_view(stream).substr(from));
    EXPECT_EQ(step, StreamStep::done);
    const StreamedCompletion result = parser.completion(Json::object());
    return std::make_tuple(shown, result.content, result.reasoning, result.tool_calls.at(0).function.arguments,
                           result.finish_reason);
  };
  const auto whole = collect({});
  EXPECT_EQ(std::get<3>(whole), "{\"k\":[1,2]}");
  unsigned seed = 7;
  for (int round = 0; round < 50; ++round) {
    std::vector<std::size_t> cuts;
    for (std::size_t at = 0;;) {
      seed = seed * 1103515245u + 12345u;
      at += 1 + (seed >> 16) % 23;
      if (at >= stream.size()) break;
      cuts.push_back(at);
    }
    EXPECT_EQ(collect(cuts), whole) << "round " << round;
  }
}

// The visible reply as it was found before the strip kept itself up to date piece by piece: the
// whole content stripped again after every delta, then compared with all that was shown.
struct WholeTextShown {
  std::string text;
};

std::optional<ContentDelta> whole_text_visible_delta(const std::string& content, WholeTextShown& shown) {
  const std::string visible = strip_tool_transport_markup(content);
  const std::string before = std::exchange(shown.text, visible);
  if (!visible.starts_with(before)) return ContentDelta{visible, true};
  if (visible.size() == before.size()) return std::nullopt;
  return ContentDelta{visible.substr(before.size()), false};
}

// Content made of transport markup, prose that only looks like it, white space and NUL characters,
// cut into deltas anywhere (inside characters too), streamed between reasoning and tool-call deltas
// and read in chunks of any size: every content delta the sink sees, and the final content, are the
// ones the whole-text strip gives.
TEST(StreamChunking, ContentDeltasMatchTheWholeTextStrip) {
  using namespace std::string_literals;
  const std::vector<std::string> pieces = {
      "<|DSML|function_calls>", "</|DSML|function_calls>", "<|DSML|invoke name=\"a\">", "</|DSML|invoke>",
      "<|DSML|tool_calls>", "</|DSML|tool_calls>", "<tool_call>", "</tool_call>", "<arg_key>", "</arg_key>",
      "<arg_value>", "</arg_value>", "<tool", "_call>", "<", ">", "dsml", "<|", "<|im_start|>", "|", "name=",
      "invoke", "\0"s, "if a < \xC3\xA9 then ", "\xE2\x80\x83", "\xEF\xBD\x9C", "prose ", "words and more words ",
      "\n", "\n\n\n", "  ", " \t", "abcdefghijklmnopqrstuvwxyz abcdefghijklmnopqrstuvwxyz ",
  };
  std::mt19937 random(4242);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int count = 1 + static_cast<int>(random() % 50);
    for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    // Content deltas of 1 to 12 bytes; JSON carries the cut characters as replacement characters,
    // as it would carry what a provider sent.
    std::string stream;
    std::vector<std::string> fragments;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t size = std::min<std::size_t>(1 + random() % 12, text.size() - at);
      fragments.push_back(to_valid_utf8(text.substr(at, size)));
      at += size;
    }
    for (std::size_t i = 0; i < fragments.size(); ++i) {
      if (random() % 5 == 0) stream += sse_data_line({{"choices", {{{"delta", {{"reasoning", "r" + std::to_string(i)}}}}}}});
      if (random() % 7 == 0) {
        stream += sse_data_line(tool_chunk({{"index", 0}, {"id", "c"}, {"function", {{"name", "f"}, {"arguments", "{}"}}}}));
      }
      stream += sse_data_line(content_delta_chunk(fragments[i]));
    }
    stream += "data: [DONE]\n\n";

    std::vector<ContentDelta> expected;
    std::string merged;
    WholeTextShown shown;
    for (const std::string& fragment : fragments) {
      if (merge_stream_text(merged, fragment).empty()) continue;
      if (auto delta = whole_text_visible_delta(merged, shown)) expected.push_back(std::move(*delta));
    }

    std::vector<ContentDelta> seen;
    StreamChunkParser parser("m", "OpenRouter", [&](const StreamDelta& delta) {
      if (const auto* content = std::get_if<ContentDelta>(&delta)) seen.push_back(*content);
    });
    for (std::size_t at = 0; at < stream.size();) {
      const std::size_t size = std::min<std::size_t>(1 + random() % 300, stream.size() - at);
      parser.feed(std::string_view(stream).substr(at, size));
      at += size;
    }
    ASSERT_TRUE(parser.done());
    EXPECT_EQ(parser.content(), merged);
    ASSERT_EQ(seen.size(), expected.size()) << "round " << round;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      ASSERT_EQ(seen[i].text, expected[i].text) << "round " << round << ", delta " << i;
      ASSERT_EQ(seen[i].replace, expected[i].replace) << "round " << round << ", delta " << i;
    }
  }
}

// Streams the content deltas one event each and checks every content delta the sink sees against the
// whole-text reference: the text applied so far is the strip of the content so far after each one.
void expect_deltas_of_the_whole_text_strip(const std::vector<std::string>& deltas, const std::string& name) {
  std::vector<ContentDelta> seen;
  StreamChunkParser parser("m", "OpenRouter", [&](const StreamDelta& delta) {
    if (const auto* content = std::get_if<ContentDelta>(&delta)) seen.push_back(*content);
  });
  WholeTextShown reference;
  std::string applied;
  for (std::size_t i = 0; i < deltas.size(); ++i) {
    const std::size_t before = seen.size();
    parser.feed(sse_data_line(content_delta_chunk(deltas[i])));
    const auto expected = whole_text_visible_delta(parser.content(), reference);
    ASSERT_EQ(seen.size(), before + (expected ? 1 : 0)) << name << ", delta " << i;
    if (!expected) continue;
    EXPECT_EQ(seen.back().text, expected->text) << name << ", delta " << i;
    EXPECT_EQ(seen.back().replace, expected->replace) << name << ", delta " << i;
    applied = seen.back().replace ? seen.back().text : applied + seen.back().text;
    ASSERT_EQ(applied, strip_tool_transport_markup(parser.content())) << name << ", delta " << i;
  }
  parser.feed("data: [DONE]\n\n");
  ASSERT_TRUE(parser.done()) << name;
}

// A partial DSML opener at the end shows the tidied strip of the text before it; when the opener comes
// to nothing the text is shown as it is again, and the other way round. The two differ where the tidy
// drops white space, however far back that is: the page gets the whole text then.
TEST(StreamChunking, AnOpenerThatComesToNothingShowsTheTextAsItIsAgain) {
  // What a bounded fuzz run found: the blank after the line feed lay 65 bytes and more before the opener.
  expect_deltas_of_the_whole_text_strip(
      {": a -> b, x > y\n ", "the dsml " + std::string(65, 'B') + "<|im_sta", "-> done"}, "found by fuzzing");

  const struct {
    const char* name;
    const char* white;  // the white space the tidy changes
  } drops[] = {
      {"a blank after a line feed", "x\n y"},
      {"blanks before a line feed", "x \t\ny"},
      {"a third line feed", "x\n\n\ny"},
      {"blanks on an empty line", "x\n \t \ny"},
  };
  const struct {
    const char* opener;
    const char* nothing;  // what makes it no opener
  } openers[] = {
      {"<|im_sta", "rt|> and so on"},
      {"<dsml", " -> not a tag"},
      {"<\xEF\xBD\x9C", " x > y"},
  };
  for (const auto& drop : drops) {
    for (const auto& opener : openers) {
      for (const std::size_t distance : {std::size_t{0}, std::size_t{10}, std::size_t{62}, std::size_t{63},
                                         std::size_t{64}, std::size_t{65}, std::size_t{200}, std::size_t{5000}}) {
        const std::string filler = std::string(distance, 'B');
        const std::string name = std::string(drop.name) + ", " + opener.opener + ", " + std::to_string(distance) + " bytes";
        // Shown as it is, then stripped at the opener, then as it is again.
        expect_deltas_of_the_whole_text_strip({drop.white, filler, opener.opener, opener.nothing, " more"},
                                              name + ", to nothing");
        // The opener arrives with the filler, and the text after it in the same delta as the '>'.
        expect_deltas_of_the_whole_text_strip({drop.white, filler + opener.opener, opener.nothing}, name + ", in one");
        // The opener stays to the end: the strip is shown from the opener on.
        expect_deltas_of_the_whole_text_strip({drop.white, filler, opener.opener, " still open"}, name + ", open");
        // Markup already seen ("dsml" in the first delta): the strip reads every delta.
        expect_deltas_of_the_whole_text_strip({std::string("dsml ") + drop.white, filler, opener.opener, opener.nothing},
                                              name + ", after a trigger");
      }
    }
  }
}

// Replies longer than the random chats above, whose white space the tidy changes far from where the
// strip starts or stops changing the text: markup, openers that come to nothing and prose.
TEST(StreamChunking, LongRepliesMatchTheWholeTextStrip) {
  // Openers that come to nothing once a '>' follows, white space the tidy changes, and prose; now and
  // then markup the strip removes or cuts at for good.
  const std::vector<std::string> pieces = {
      "<|im_start|>", "<|", "<dsml", "<\xEF\xBD\x9C", ">", " -> ", "dsml", "\n ", " \n", "\n\n\n", "\t", "if a < b then ",
      std::string(70, 'w') + " ", "words and more words ",
  };
  const std::vector<std::string> markup = {
      "<|DSML|invoke name=\"a\">", "</|DSML|invoke>", "<tool_call>", "</tool_call>", "<arg_value>x</arg_value>",
  };
  std::mt19937 random(977);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int count = 1 + static_cast<int>(random() % 80);
    for (int i = 0; i < count; ++i) {
      text += random() % 40 == 0 ? markup[random() % markup.size()] : pieces[random() % pieces.size()];
    }
    std::vector<std::string> deltas;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t size = std::min<std::size_t>(1 + random() % 40, text.size() - at);
      deltas.push_back(to_valid_utf8(text.substr(at, size)));
      at += size;
    }
    expect_deltas_of_the_whole_text_strip(deltas, "round " + std::to_string(round));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST_F(ParserTest, AnEventsDataLinesAreJoinedByALineFeed) {
  // A chunk written over several data lines is one JSON text, as the event stream format reads it; so
  // is the end marker. Lines end in "\n", "\r\n" or a lone "\r".
  const std::string stream = "data: {\"choices\":[{\"delta\":\r\ndata: {\"content\":\"Multi\\nline\"}}]}\n\n"
                             "data: {\"choices\":\rdata:\rdata: [{\"delta\":{\"content\":\" and more\"}}]}\r\r"
                             "data: [DONE]\n\n";
  for (std::size_t piece : {std::size_t{1}, std::size_t{5}, stream.size()}) {
    SCOPED_TRACE(piece);
    auto parser = make();
    StreamStep step = StreamStep::more;
    for (std::size_t at = 0; at < stream.size() && step == StreamStep::more; at += piece) {
      step = parser.feed(std::string_view(stream).substr(at, piece));
    }
    EXPECT_EQ(step, StreamStep::done);
    EXPECT_EQ(parser.content(), "Multi\nline and more");
  }
}

TEST_F(ParserTest, DoneStopsTheChunkAndLaterLines) {
  auto parser = make();
  const std::string chunk = sse_data_line(content_delta_chunk("a")) + "data: [DONE]\n" + sse_data_line(content_delta_chunk("b"));
  EXPECT_EQ(parser.feed(chunk), StreamStep::done);
  EXPECT_TRUE(parser.done());
  EXPECT_EQ(parser.content(), "a");
  EXPECT_EQ(parser.feed(sse_data_line(content_delta_chunk("c"))), StreamStep::done);
  EXPECT_EQ(parser.content(), "a");
}

TEST_F(ParserTest, InvalidBytesBecomeReplacementCharacters) {
  auto parser = make();
  EXPECT_EQ(parser.feed("data: {\"choices\":[{\"delta\":{\"content\":\"a\xFF\"}}]}\n\n"), StreamStep::more);
  EXPECT_EQ(parser.content(), "a\xEF\xBF\xBD");
}

// The members of a chunk nothing reads (its id, provider, object and creation time, a choice's
// logprobs and native finish reason) are passed over whatever they hold; members of the same
// names deeper down, and everything else, are read as before.
TEST_F(ParserTest, ChunkMembersNothingReadsArePassedOver) {
  const Json odd = {{"nested", Json::array({1, "two", Json::object({{"content", "no"}})})}};
  const std::vector<Json> chunks = {
      {{"id", "gen-1"}, {"provider", "P"}, {"object", "chat.completion.chunk"}, {"created", 1765960000},
       {"model", "vendor/served-model"},
       {"choices", {{{"index", 0}, {"delta", {{"content", "one "}, {"id", "kept"}}}, {"logprobs", nullptr},
                     {"native_finish_reason", nullptr}}}}},
      {{"id", odd}, {"created", Json::array({1, 2})}, {"system_fingerprint", odd},
       {"choices", {{{"logprobs", odd}, {"native_finish_reason", odd}, {"delta", {{"content", "two"}}},
                     {"finish_reason", "stop"}}}}},
      {{"object", odd}, {"choices", Json::array()},
       {"usage", {{"prompt_tokens", 3}, {"completion_tokens", 2}, {"total_tokens", 5}, {"id", "u"}}}},
  };
  auto parser = make();
  for (const Json& chunk : chunks) EXPECT_EQ(parser.feed(sse_data_line(chunk)), StreamStep::more);
  EXPECT_EQ(parser.feed("data: [DONE]\n\n"), StreamStep::done);
  EXPECT_EQ(parser.content(), "one two");
  const auto completion = parser.completion(nullptr);
  EXPECT_EQ(completion.model, "vendor/served-model");
  EXPECT_EQ(completion.finish_reason, "stop");
  EXPECT_EQ(parser.usage().prompt_tokens, 3u);
  EXPECT_EQ(parser.usage().total_tokens, 5u);
  // A chunk whose envelope is broken is no chunk, whatever it would have passed over.
  auto broken = make();
  EXPECT_EQ(broken.feed("data: {\"id\": [1, , 2], \"choices\":[{\"delta\":{\"content\":\"x\"}}]}\n\n"),
            StreamStep::more);
  EXPECT_EQ(broken.content(), "");
}

TEST_F(ParserTest, ReasoningUsageModelAndFinish) {
  auto parser = make();
  std::string stream;
  stream += sse_data_line({{"model", "  "}, {"choices", {{{"delta", {{"reasoning", "Think"}}}}}}});
  stream += sse_data_line({{"model", "served/model"}, {"choices", {{{"delta", {{"reasoning", "ing"}}}}}}});
  stream += sse_data_line({{"usage", {{"prompt_tokens", 5}, {"completion_tokens", 7}}},
                       {"choices", {{{"finish_reason", "stop"}, {"delta", {{"content", " Done. "}}}}}}});
  stream += sse_data_line({{"choices", {{{"finish_reason", "null"}, {"delta", Json::object()}}}}});
  EXPECT_EQ(parser.feed(stream), StreamStep::more);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(std::get<ReasoningDelta>(seen[0]).text, "Think");
  EXPECT_EQ(std::get<ReasoningDelta>(seen[1]).text, "ing");
  const StreamedCompletion result = parser.completion({{"model", "requested/model"}});
  EXPECT_EQ(result.content, "Done.");
  EXPECT_EQ(result.reasoning, "Thinking");
  EXPECT_EQ(result.model, "served/model");
  EXPECT_EQ(result.finish_reason, "stop");
  EXPECT_EQ(result.raw_finish_reason, "stop");
  EXPECT_EQ(result.usage.prompt_tokens, 5u);
  EXPECT_EQ(result.usage.completion_tokens, 7u);
  EXPECT_EQ(result.request_body["model"], "requested/model");
  EXPECT_FALSE(result.reasoning_details);

  // A later usage of null resets the counts.
  parser.feed(sse_data_line({{"usage", nullptr}}));
  EXPECT_EQ(parser.usage(), LlmUsage{});
}

TEST_F(ParserTest, EmptyContentDoesNotStartProgress) {
  auto parser = make();
  parser.feed(sse_data_line(content_delta_chunk("")));
  parser.feed(sse_data_line({{"choices", {{{"delta", {{"role", "assistant"}}}}}}}));
  EXPECT_FALSE(parser.progress());
  EXPECT_TRUE(seen.empty());
  const StreamedCompletion result = parser.completion(Json::object());
  EXPECT_EQ(result.model, "requested/model");
  EXPECT_EQ(result.finish_reason, "stop");
  EXPECT_EQ(result.raw_finish_reason, "");
}

TEST_F(ParserTest, ToolCallsAccumulatePerSlot) {
  auto parser = make();
  std::string stream;
  stream += sse_data_line(tool_chunk({{"index", 2}, {"type", "function"}}));
  stream += sse_data_line(tool_chunk({{"index", 2}, {"function", {{"name", "read_file"}, {"arguments", "{\"pa"}}}}));
  stream += sse_data_line(tool_chunk({{"index", 2},
                                  {"thought_signature", "plain"},
                                  {"extra_content", {{"google", {{"thought_signature", "google"}}}}},
                                  {"function", {{"name", "ignored"}, {"arguments", "th\":1}"}}}}));
  stream += sse_data_line(tool_chunk({{"index", 2}, {"thought_signature", "later"}, {"id", "call_real"}}));
  stream += sse_data_line(tool_chunk({{"index", -1}, {"name", "first"}, {"function", {{"arguments", {{"a", 1}}}}}}));
  EXPECT_EQ(parser.feed(stream), StreamStep::more);
  EXPECT_EQ(parser.tool_delta_count(), 5u);

  ASSERT_EQ(seen.size(), 4u);
  const auto& first = std::get<ToolCallDelta>(seen[0]);
  EXPECT_EQ(first.id, "call_synth_2");
  EXPECT_EQ(first.name, "read_file");
  EXPECT_EQ(first.arguments, "{\"pa");
  EXPECT_EQ(first.index, 2u);
  EXPECT_EQ(std::get<ToolCallDelta>(seen[1]).arguments, "th\":1}");
  EXPECT_EQ(std::get<ToolCallDelta>(seen[1]).name, "read_file");
  EXPECT_EQ(std::get<ToolCallDelta>(seen[2]).id, "call_real");
  EXPECT_EQ(std::get<ToolCallDelta>(seen[2]).arguments, "");
  EXPECT_EQ(std::get<ToolCallDelta>(seen[3]).index, 0u);

  const StreamedCompletion result = parser.completion(Json::object());
  ASSERT_EQ(result.tool_calls.size(), 2u);
  EXPECT_EQ(result.tool_calls[0].id, "call_synth_0");
  EXPECT_EQ(result.tool_calls[0].function.name, "first");
  EXPECT_EQ(result.tool_calls[0].function.arguments, R"({"a":1})");
  EXPECT_EQ(result.tool_calls[1].id, "call_real");
  EXPECT_EQ(result.tool_calls[1].function.arguments, "{\"path\":1}");
  EXPECT_EQ(result.tool_calls[1].thought_signature, "google");
  EXPECT_EQ(result.finish_reason, "tool_calls");
}

TEST_F(ParserTest, ErrorObjectFailsOnlyBeforeAnythingUsable) {
  const std::string error = sse_data_line({{"error", {{"code", 502}, {"message", "upstream"}}}});
  {
    auto parser = make();
    parser.feed(sse_data_line(content_delta_chunk("partial")));
    EXPECT_EQ(parser.feed(error), StreamStep::failed);
    EXPECT_EQ(parser.error(), R"(OpenRouter stream error: {"code":502,"message":"upstream"})");
  }
  {
    auto parser = make();
    parser.feed(sse_data_line(tool_chunk({{"index", 0}, {"function", {{"name", "run"}}}})));
    EXPECT_EQ(parser.feed(error + sse_data_line(content_delta_chunk("after"))), StreamStep::done);
    EXPECT_TRUE(parser.done());
    EXPECT_EQ(parser.content(), "");
  }
  {
    auto parser = make();
    EXPECT_EQ(parser.feed(sse_data_line({{"error", nullptr}})), StreamStep::failed);
    EXPECT_EQ(parser.error(), "OpenRouter stream error: null");
  }
}

TEST_F(ParserTest, StrippedMarkupReplacesWhatWasShown) {
  auto parser = make();
  parser.feed(sse_data_line(content_delta_chunk("Hello <to")));
  parser.feed(sse_data_line(content_delta_chunk("ol_call>{\"name\":\"x\"}")));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(std::get<ContentDelta>(seen[0]).text, "Hello <to");
  EXPECT_FALSE(std::get<ContentDelta>(seen[0]).replace);
  EXPECT_EQ(std::get<ContentDelta>(seen[1]).text, "Hello");
  EXPECT_TRUE(std::get<ContentDelta>(seen[1]).replace);
  // More hidden text shows nothing new.
  parser.feed(sse_data_line(content_delta_chunk(" more")));
  EXPECT_EQ(seen.size(), 2u);
}

TEST(VisibleContent, FastPathMatchesTheStrip) {
  // Texts the strip leaves alone are shown as they grow; texts it changes
  // are caught by the scan, whatever blanks or case hide the markup.
  const struct {
    const char* first;
    const char* second;
    bool replaced;
  } cases[] = {
      {"if (a < b) return;", " x > y", false},
      {"text <", "| partial", true},
      {"text < ", "\xEF\xBD\x9C bar", true},
      {"some <D S", "ML", true},
      {"a\n\n\n\nb <", "/ARG_VALUE>", true},
  };
  for (const auto& c : cases) {
    VisibleContentState state;
    std::string content = c.first;
    auto shown = visible_content_delta(content, state);
    ASSERT_TRUE(shown) << c.first;
    content += c.second;
    shown = visible_content_delta(content, state);
    const std::string expected = strip_tool_transport_markup(content);
    if (c.replaced) {
      ASSERT_TRUE(shown) << content;
      EXPECT_TRUE(shown->replace) << content;
      EXPECT_EQ(shown->text, expected);
    } else {
      ASSERT_TRUE(shown) << content;
      EXPECT_FALSE(shown->replace);
      EXPECT_EQ(shown->text, c.second);
    }
  }
}

TEST_F(ParserTest, BoundsSlotsAndLines) {
  StreamParserLimits limits;
  limits.max_tool_slots = 8;
  {
    auto parser = make(limits);
    EXPECT_EQ(parser.feed(sse_data_line(tool_chunk({{"index", 7}, {"function", {{"name", "ok"}}}}))), StreamStep::more);
    EXPECT_EQ(parser.feed(sse_data_line(tool_chunk({{"index", 4000000000u}}))), StreamStep::failed);
    EXPECT_EQ(parser.error(), "OpenRouter stream tool-call index 4000000000 exceeds the limit of 8 calls.");
  }
  limits.max_line_bytes = 64;
  {
    auto parser = make(limits);
    EXPECT_EQ(parser.feed(std::string(40, 'x')), StreamStep::more);
    EXPECT_EQ(parser.feed(std::string(40, 'x')), StreamStep::failed);
    EXPECT_EQ(parser.error(), "OpenRouter stream line exceeds the limit of 64 bytes.");
  }
  {
    // A long line that ends in time is fine.
    auto parser = make(limits);
    EXPECT_EQ(parser.feed(std::string(60, ' ') + "\n" + sse_data_line(content_delta_chunk("ok"))), StreamStep::more);
    EXPECT_EQ(parser.content(), "ok");
  }
}

// The text one reply may gather is bounded: content, reasoning, tool-call arguments and reasoning
// details all count, as held (a resend of the whole text adds nothing).
TEST_F(ParserTest, BoundsTheTextOfOneReply) {
  StreamParserLimits limits;
  limits.max_reply_bytes = 100;
  const std::string limit_text = "The model's reply exceeded the limit of 100 bytes of text for one reply, so it was stopped.";
  const Json fifty_each[] = {
      content_delta_chunk(std::string(50, 'c')),
      {{"choices", {{{"delta", {{"reasoning", std::string(50, 'r')}}}}}}},
      {{"choices", {{{"delta", {{"refusal", std::string(50, 'n')}}}}}}},
      tool_chunk({{"index", 0}, {"id", "c"}, {"function", {{"name", "f"}, {"arguments", std::string(50, 'a')}}}}),
  };
  for (const Json& first : fifty_each) {
    for (const Json& second : fifty_each) {
      auto parser = make(limits);
      EXPECT_EQ(parser.feed(sse_data_line(first) + sse_data_line(second)), StreamStep::more) << first << second;
      EXPECT_EQ(parser.feed(sse_data_line(content_delta_chunk("!"))), StreamStep::failed) << first << second;
      EXPECT_EQ(parser.error(), limit_text);
    }
  }
  {
    auto parser = make(limits);
    parser.feed(sse_data_line({{"choices", {{{"delta", {{"reasoning_details", {{{"type", "reasoning.encrypted"},
                                                                                 {"data", std::string(120, 'e')}}}}}}}}}}));
    EXPECT_EQ(parser.error(), limit_text);
  }
  {
    // 80 bytes sent again and again: the resends add nothing.
    auto parser = make(limits);
    const std::string text(80, 't');
    for (int i = 0; i < 5; ++i) EXPECT_EQ(parser.feed(sse_data_line(content_delta_chunk(text))), StreamStep::more);
    EXPECT_EQ(parser.content(), text);
  }
  EXPECT_EQ(StreamParserLimits{}.max_reply_bytes, std::size_t{8} << 20);
}

// A sink that cancels the call (the reasoning watchdog) ends the handling of the chunk after that
// line: the rest of a long chunk is not read into the reply.
TEST_F(ParserTest, AStopAfterALineLeavesTheRestOfTheChunkUnread) {
  bool stopped = false;
  StreamChunkParser parser("m", "OpenRouter", [&](const StreamDelta&) { stopped = true; });
  std::string stream;
  for (const char* piece : {"one ", "two ", "three"}) {
    stream += sse_data_line({{"choices", {{{"delta", {{"reasoning", piece}}}}}}});
  }
  EXPECT_EQ(parser.feed(": keep-alive\n" + stream, [&] { return stopped; }), StreamStep::more);
  EXPECT_EQ(parser.reasoning(), "one ");
  // Without the check, all of it.
  StreamChunkParser whole("m", "OpenRouter", [&](const StreamDelta&) { stopped = true; });
  EXPECT_EQ(whole.feed(stream), StreamStep::more);
  EXPECT_EQ(whole.reasoning(), "one two three");
}

// A refusal is the reply: shown as content, kept as the completion's content, and usable.
TEST_F(ParserTest, ARefusalIsTheReply) {
  auto parser = make();
  std::string stream;
  stream += sse_data_line({{"choices", {{{"delta", {{"role", "assistant"}, {"content", nullptr}, {"refusal", "I can't"}}}}}}});
  stream += sse_data_line({{"choices", {{{"delta", {{"refusal", " help with that."}}}}}}});
  stream += sse_data_line({{"choices", {{{"finish_reason", "stop"}, {"delta", Json::object()}}}}});
  EXPECT_EQ(parser.feed(stream), StreamStep::more);
  EXPECT_TRUE(parser.progress());
  EXPECT_TRUE(parser.usable());
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(std::get<ContentDelta>(seen[0]).text, "I can't");
  EXPECT_EQ(std::get<ContentDelta>(seen[1]).text, " help with that.");
  EXPECT_EQ(parser.completion(Json::object()).content, "I can't help with that.");
}

TEST_F(ParserTest, TruncationTextCountsCharacters) {
  auto parser = make();
  EXPECT_EQ(parser.truncation_text(), "vantor.stream_truncated:content_chars=0;tool_deltas=0;finish=(none)");
  parser.feed(sse_data_line(content_delta_chunk(" \xC3\xA9t\xC3\xA9")));
  parser.feed(sse_data_line(tool_chunk({{"index", 0}})));
  parser.feed(sse_data_line({{"choices", {{{"finish_reason", "tool_calls"}}}}}));
  EXPECT_EQ(parser.truncation_text(), "vantor.stream_truncated:content_chars=4;tool_deltas=1;finish=tool_calls");
}

}  // namespace
}  // namespace quorvex::llm
