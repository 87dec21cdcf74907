#include "llm/transport_strip_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "llm/text_tool_call_recovery.h"
#include "llm/tool_transport_strip.h"

namespace quorvex::llm {
namespace {

using namespace std::string_literals;

std::string visible(const TransportStripStream& stream) {
  return std::string(stream.head()) + std::string(stream.tail());
}

// Pieces of replies: real transport markup of both families, the prose that only looks like its
// start, white space the tidy works on, NUL characters, characters cut between pieces.
const std::vector<std::string>& reply_pieces() {
  static const std::vector<std::string> pieces = {
      "<|DSML|tool_calls>", "</|DSML|tool_calls>", "<|DSML|function_calls>", "</|DSML|function_calls>",
      "<|DSML|invoke name=\"a\">", "</|DSML|invoke>", "<|DSML|parameter name=\"q\">", "</|DSML|parameter>",
      "<dsml invoke>", "</dsml tool_", "calls>", "<\xEF\xBD\x9C" "DSML\xEF\xBD\x9Cinvoke name=\"b\">",
      "<tool_call>", "</tool_call>", "<arg_key>", "</arg_key>", "<arg_value>", "</ARG_VALUE>", "<TOOL_CALL>",
      "<tool", "_call>", "<arg_", "</arg_value", "</tool_", "<", ">", "/", "dsml", "DSML", "d s m l", "name=", "invoke", "tool_calls",
      "<|", "<|im_start|>", "|", "x", "\0"s, "a\0b"s, "if a < \xC3\xA9 then ", "if a \xE2\x80\xB9 \xC3\xA9 then ",
      "<\xEF\xBD\x9C", "\xEF\xBD", "\x9C", "\xE2\x80\x83", "\xC2\xA0", "\xE2", "\x80", "\xFF",
      "prose ", "more words here ", "\n", "\n\n\n", "  ", " \t", "\r\n", "code:\n    int x;\n",
      "abcdefghijklmnopqrstuvwxyz0123456789 abcdefghijklmnopqrstuvwxyz0123456789 ",
  };
  return pieces;
}

std::string generated_reply(std::mt19937& random, int max_pieces) {
  const auto& pieces = reply_pieces();
  std::string text;
  const int count = 1 + static_cast<int>(random() % static_cast<unsigned>(max_pieces));
  for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
  return text;
}

// Feeds `text` in pieces of the given sizes (cycled) and checks the visible text against the
// whole-text strip of every prefix, and what each piece says it left of the visible text before it
// against the two texts.
::testing::AssertionResult agrees_at_every_piece(const std::string& text, const std::vector<std::size_t>& sizes) {
  TransportStripStream stream;
  std::string before;
  std::size_t at = 0;
  for (std::size_t i = 0; at < text.size(); ++i) {
    const std::size_t size = std::min(sizes[i % sizes.size()], text.size() - at);
    const std::size_t kept = stream.append(std::string_view(text).substr(at, size));
    at += size;
    const std::string expected = strip_tool_transport_markup(text.substr(0, at));
    std::string shown = visible(stream);
    if (shown != expected) {
      return ::testing::AssertionFailure() << "after " << at << " bytes of " << ::testing::PrintToString(text)
                                           << "\n  strip:  " << ::testing::PrintToString(expected)
                                           << "\n  stream: " << ::testing::PrintToString(shown);
    }
    const auto differs = std::mismatch(before.begin(), before.end(), shown.begin(), shown.end());
    const auto same = static_cast<std::size_t>(differs.first - before.begin());
    if (kept != same) {
      return ::testing::AssertionFailure() << "after " << at << " bytes of " << ::testing::PrintToString(text)
                                           << "\n  kept " << kept << " bytes of " << ::testing::PrintToString(before)
                                           << ", the same " << same << " in " << ::testing::PrintToString(shown);
    }
    before = std::move(shown);
  }
  return ::testing::AssertionSuccess();
}

TEST(TransportStripStream, AgreesWithTheWholeTextStripOnGeneratedReplies) {
  std::mt19937 random(20261217);
  for (int round = 0; round < 2500; ++round) {
    const std::string text = generated_reply(random, 40);
    std::vector<std::size_t> sizes;
    for (int i = 0; i < 16; ++i) sizes.push_back(1 + random() % (random() % 4 == 0 ? 48 : 6));
    ASSERT_TRUE(agrees_at_every_piece(text, sizes)) << "round " << round;
  }
}

TEST(TransportStripStream, AgreesOnHandPickedReplies) {
  const std::string invoke = "<|DSML|invoke name=\"search\"><|DSML|parameter name=\"q\">x</|DSML|parameter>"
                             "</|DSML|invoke>";
  const std::string long_prose(300, 'w');
  const std::vector<std::string> texts = {
      "Hello <to" "ol_call>{\"name\":\"x\"} more",
      "a  \n\n\n\n  b <tool_call>x</tool_call> c  \n\n\n d",
      "Let me look.\n<|DSML|function_calls>" + invoke + "</|DSML|function_calls>\n\n\nDone." + long_prose,
      "before " + invoke + " after " + long_prose + " <b>bold</b> " + long_prose,
      "if a < \xC3\xA9 then " + long_prose + " dsml " + long_prose + " <x> " + long_prose,
      "the <|im_start|> token " + long_prose + " <| and on " + long_prose + " > done",
      "Write `<tool_call>` to call. " + long_prose + " a -> b " + long_prose + " </tool_call> end " + long_prose,
      "stray </arg_value> here " + long_prose + " <b>x</b> " + long_prose,
      "<tool<tool_call>x</tool_call>_call>y</tool_call> b " + long_prose,
      "x <" + std::string(60, ' ') + "dsml invoke " + long_prose,
      "<a>" + std::string(40, 'z') + " <|DSML|invo" "ke name=\"a\">" + long_prose + "</|DSML|invoke>" + long_prose,
      "<|DSML|tool_calls> open " + long_prose + " <b>x</b> " + long_prose + "</|DSML|tool_calls> shut " + long_prose,
      "nul\0 inside\0 <tool\0_call>x</tool_call> and on"s + long_prose,
      "  lead <arg_key>k</arg_key>   \n\n\n\n   tail   ",
      // A pass that stopped at an opening whose block a later pass removed: a closer that comes
      // much later still pairs with that opening.
      "<arg_key><tool_call></arg_key> " + long_prose + " </tool_call> " + long_prose,
      "<|DSML|function_calls> <|DSML|tool_calls> </|DSML|function_calls> > " + long_prose + "</|DSML|tool_calls>" +
          long_prose,
      // The removal of one block joins another's closing tag to a '>' that came long after it,
      // whole or cut, while the visible text stands at a marker.
      "<arg_value></arg_value<tool_call></tool_call>>/",
      "<arg_value></arg_value<arg_key></arg_key>y>>",
      "<arg_value>v</arg_val<tool_call>x</tool_call>ue> after " + long_prose,
      "<arg_value>v</arg_value " + long_prose + "<arg_key>k</arg_key> z > after " + long_prose,
      // Openers that come to nothing, long after white space the tidy changes: the visible text goes
      // from the reply to its tidied strip and back.
      ": a -> b, x > y\n the dsml " + std::string(65, 'B') + "<|im_sta-> done",
      "x \t\ny " + long_prose + " <dsml -> not a tag " + long_prose + " <\xEF\xBD\x9C x > y",
      "x\n\n\n\ny " + long_prose + " <|im_start|> " + long_prose + " <| left open",
      "dsml x\n \t \ny " + long_prose + " <|a> <tool_call>x</tool_call> " + long_prose + " <|b> end",
  };
  for (const std::string& text : texts) {
    for (const std::size_t size : {1u, 2u, 3u, 5u, 7u, 13u, 64u}) {
      EXPECT_TRUE(agrees_at_every_piece(text, {size}));
    }
  }
}

// Replies shaped like the stream benches' markup and stray-closer content, cut every way: the
// visible text after every piece is the whole-text strip of what has arrived.
TEST(TransportStripStream, AgreesOnMarkupAndStrayCloserReplies) {
  const std::string trigger = "Both the dsml notes and the <|im_start|> token say so: if a < \xC3\xA9 then ";
  const std::string prose = "the file reads a -> b and x > y then\n p->next => done \xE6\x97\xA5 ";
  const std::string think = "<think>" + prose + "</think>\n";
  const std::string json_call = "\n<tool_call>{\"name\": \"read_file\", \"arguments\": {\"path\": \"a.cpp\"}}</tool_call>\n";
  const std::string glm_call =
      "\n<tool_call>write_file\n<arg_key>path</arg_key>\n<arg_value>a.cpp</arg_value>\n</tool_call>\n";
  const std::vector<std::string> texts = {
      trigger + think + prose + json_call + prose + glm_call + think + prose,
      trigger + prose + "then </tool_call> and on: " + prose + prose + think + json_call + prose,
      prose + "</tool_call>" + prose + " dsml " + prose + "<|DSML|invoke name=\"a\">" + prose,
      trigger + glm_call + "<tool_call>open " + prose + "</arg_key> " + prose + "</tool_call>" + prose,
      think + "</arg_value" + prose + ">" + prose + "</tool_call>" + prose,
      prose + "</tool_call> <|DSML|tool_calls>" + prose + "</|DSML|tool_calls>" + prose,
      "a < b " + prose + "</arg_key> dsml invoke " + prose,
      // Prose about DSML tooling while the visible text stands at a tool-call fragment: "dsml" all
      // around, tags that hold it or not, windows that start to qualify, closers that end the block.
      trigger + "the dsml `<tool_call>` opening " + prose + "<think>the DSML tags</think> " + prose + think + prose,
      "x <tool_call>{\"pa " + prose + " dsml <b>dsml</b> " + prose + "<i dsml> " + prose + "</tool_call> after dsml",
      "<tool_call> dsml " + prose + "<think> dsml " + prose + "<p> the dsml invoke " + prose,
      "<tool_call> dsml " + prose + "<|DSML|invoke name=\"a\"> x </|DSML|invoke> " + prose + "</tool_call> tail",
      "<tool_call> the dsml " + prose + "</tool<|DSML|invoke name=\"a\"></|DSML|invoke>_call> " + prose,
      "<tool_call> dsml " + prose + "<d s m l tool_calls> " + prose + "< dsml parameter > " + prose,
      "<arg_value>v dsml " + prose + " <dsml" + prose + "> dsml </arg_value> " + prose,
  };
  std::mt19937 random(20261219);
  for (const std::string& text : texts) {
    for (const std::size_t size : {1u, 2u, 3u, 5u, 7u, 12u, 13u, 64u, 1000u}) {
      EXPECT_TRUE(agrees_at_every_piece(text, {size}));
    }
    for (int round = 0; round < 20; ++round) {
      std::vector<std::size_t> sizes;
      for (int i = 0; i < 16; ++i) sizes.push_back(1 + random() % 14);
      EXPECT_TRUE(agrees_at_every_piece(text, sizes));
    }
  }
}

// A generated chat about DSML tooling, shaped like the stream benches' DSML content: prose naming the
// markup about one word in eight, "<think>" sections whole and left open, tool calls cut off before their
// closer and, now and then, a whole block whose closer ends the fragment's block, fed in pieces of 1 to 12
// bytes: the visible text after every piece is the whole-text strip of what has arrived.
TEST(TransportStripStream, AgreesOnGeneratedChatsAboutDsmlTooling) {
  const std::vector<std::string> plain = {"the", "parser", "reads", "tags", "and", "writes", "a", "stream", "of",
                                          "calls", "\xC3\xA9t\xC3\xA9", "\xE6\x97\xA5", "x", "code"};
  const std::vector<std::string> naming = {"dsml", "DSML", "the dsml tags", "DSML-style", "(dsml)", "dsml_parser",
                                           "Dsml", "`<think>`", "`</think>`", "a -> b", "=>", "<b>dsml</b>"};
  std::mt19937 random(20261227);
  const auto text = [&](std::size_t words) {
    std::string out;
    for (std::size_t i = 0; i < words; ++i) {
      if (i != 0) out += random() % 12 == 0 ? "\n" : " ";
      out += random() % 8 == 0 ? naming[random() % naming.size()] : plain[random() % plain.size()];
    }
    return out;
  };
  for (int round = 0; round < 12; ++round) {
    std::string reply = round % 2 == 0 ? "Both the dsml notes and the <|im_start|> token say so: if a < \xC3\xA9 then " : "";
    while (reply.size() < 12000) {
      const std::size_t words = 10 + random() % 50;
      switch (random() % 24) {
        case 0:
          reply += text(words / 2) + "\n<tool_call>write_file\n<arg_key>path</arg_key>\n<arg_value>src/a.cpp"
                   "</arg_value>\n</tool_call>\n" + text(words / 2);
          break;
        case 1: reply += "<think>" + text(5 + random() % 25) + "</think>\n" + text(words); break;
        case 2: reply += text(words / 2) + "\n<tool_call>{\"name\": \"read_file\", \"arguments\": {\"pa\n" + text(words / 2); break;
        case 3: reply += text(words / 2) + " (the dsml parser reads `<tool_call>` as an opening) " + text(words / 2); break;
        case 4: reply += "<think>" + text(words); break;
        default: reply += text(words);
      }
      reply += "\n";
    }
    std::vector<std::size_t> sizes;
    for (int i = 0; i < 32; ++i) sizes.push_back(1 + random() % 12);
    ASSERT_TRUE(agrees_at_every_piece(reply, sizes)) << "round " << round;
  }
}

// Once the reply holds something the strip must watch, each piece must still cost about its own
// size: the tail is not read again from the start for every piece.
TEST(TransportStripStream, PiecesCostTheirOwnSizeAfterTriggers) {
  const struct {
    const char* what;
    std::string opening;
  } cases[] = {
      {"a '<' before a non-ASCII letter, never closed", "if a < \xC3\xA9 then "},
      {"a '<|' token", "the <|im_start|> token "},
      {"an unclosed '<|' token", "the <| token "},
      {"the word dsml", "the dsml notes "},
      {"a NUL character", "a\0b "s},
      {"a complete tool-call block", "<tool_call>{\"name\":\"x\"}</tool_call> "},
      {"a complete DSML wrapper",
       "<|DSML|function_calls><|DSML|invoke name=\"a\"></|DSML|invoke></|DSML|function_calls> "},
      {"a tool-call opening that never closes", "Write `<tool_call>` to call. "},
      {"an arg_key marker", "the <arg_key> tag "},
      {"a DSML wrapper that never closes", "<|DSML|tool_calls> x "},
      {"a stray closing tool-call tag", "a stray </tool_call> then "},
      {"a stray closing tag after the word dsml", "the dsml notes; a stray </arg_value> then "},
      {"a stray closing tag after an unclosed '<'", "if a < \xC3\xA9 then </tool_call> "},
      {"an unclosed tool-call opening, then another word's closer", "<tool_call>{\"a\": 1}</arg_key> "},
      {"a tool-call opening named in prose about dsml", "the dsml parser reads `<tool_call>` as an opening "},
      {"a tool call cut off after the word dsml", "the dsml notes\n<tool_call>{\"name\": \"read_file\", \"argu "},
  };
  // Prose of the reply after the opening: plain words, some with '<' or '>' of their own; in a chat
  // about DSML tooling, the markup's name all through it as well, also inside tags and windows; in a
  // chat about DSML tool calls, the markup's keywords too, its opening tags quoted whole (an invoke
  // without a name, a wrapper that never closes), closing tags and the fullwidth bar. (Every '<' of
  // that prose has its '>': a '<' left open would join the keywords after it into one tag, which then
  // pairs as real markup.)
  // In a chat that also quotes whole DSML pairs, each is removed, and after the leftover-markup cut
  // each pair's closing tag is one that may close a pair.
  // Quoting only whole invokes, no wrapper closes the openings the prose leaves: the cut stays at
  // one and every later invoke closer may close a pair.
  enum class Mix { plain, names_dsml, names_keywords, quotes_pairs, quotes_invokes };
  const auto prose_of = [](Mix mix) {
    std::string prose;
    for (int i = 0; prose.size() < 200000; ++i) {
      prose += "word ";
      if (i % 97 == 0) prose += "a -> b ";
      if (i % 131 == 0) prose += "<b>bold</b> ";
      if (i % 173 == 0 && mix != Mix::names_keywords && mix != Mix::quotes_invokes) prose += "x < y ";
      if (i % 59 == 0) prose += "\n\n\n  ";
      if (mix == Mix::plain) continue;
      if (i % 41 == 0) prose += "the DSML tags ";
      if (i % 67 == 0) prose += "<think>dsml</think> ";
      if (mix == Mix::names_dsml) continue;
      if (i % 43 == 0) prose += "invoke the tool_calls parameter ";
      if (i % 47 == 0) prose += "function_calls ";
      if (i % 53 == 0) prose += "the \xEF\xBD\x9C bar ";
      if (i % 71 == 0) prose += "`<dsml invoke>` ";
      if (i % 89 == 0) prose += "`</dsml invoke>` ";
      if (i % 101 == 0) prose += "`<\xEF\xBD\x9C" "DSML\xEF\xBD\x9Cparameter>` ";
      if (i % 113 == 0) prose += "`<DSML tool_calls>` ";
      if (i % 127 == 0) prose += "`</DSML function_calls>` ";
      if (mix != Mix::quotes_pairs && mix != Mix::quotes_invokes) continue;
      if (i % 29 == 0) prose += "`<dsml invoke name=\"read_file\">src/a.cpp</dsml invoke>` ";
      if (mix == Mix::quotes_invokes) continue;
      if (i % 37 == 0) prose += "`<dsml tool_calls><dsml invoke name=\"ls\"></dsml invoke></dsml tool_calls>` ";
      if (i % 61 == 0) prose += "`<DSML function_calls>a call</DSML function_calls>` ";
      if (i % 79 == 0) {
        prose += "`<\xEF\xBD\x9C" "DSML\xEF\xBD\x9Cinvoke name=\"grep\"><\xEF\xBD\x9C" "DSML\xEF\xBD\x9Cparameter name=\"q\">x"
                 "</\xEF\xBD\x9C" "DSML\xEF\xBD\x9Cparameter></\xEF\xBD\x9C" "DSML\xEF\xBD\x9Cinvoke>` ";
      }
    }
    return prose;
  };
  const std::pair<Mix, const char*> mixes[] = {
      {Mix::plain, ""}, {Mix::names_dsml, ", prose naming dsml"}, {Mix::names_keywords, ", prose naming its keywords"},
      {Mix::quotes_pairs, ", prose quoting whole pairs"}, {Mix::quotes_invokes, ", prose quoting whole invokes"}};
  for (const auto& [mix, named] : mixes) {
    const std::string prose = prose_of(mix);
    for (const auto& c : cases) {
      const std::string text = c.opening + prose;
      TransportStripStream stream;
      for (std::size_t at = 0; at < text.size(); at += 5) stream.append(std::string_view(text).substr(at, 5));
      EXPECT_EQ(visible(stream), strip_tool_transport_markup(text)) << c.what << named;
      EXPECT_LE(stream.reread_bytes(), 8 * text.size()) << c.what << named;
    }
  }
}

// A generated chat about DSML tool calls: prose that names the markup's keywords ("invoke",
// "parameter", "function_calls", "tool_calls"), quotes its tags ("<dsml" and a keyword, openings that
// never close, closings without an opening) and its fullwidth bar, with now and then a real DSML call,
// fed a byte at a time and in random pieces: the visible text after every piece is the whole-text
// strip of what has arrived, and the calls written in it are still read from the reply.
TEST(TransportStripStream, AgreesOnChatsThatNameDsmlKeywords) {
  const std::vector<std::string> plain = {"the", "parser", "reads", "tags", "and", "writes", "a", "stream", "of",
                                          "calls", "\xC3\xA9t\xC3\xA9", "\xE6\x97\xA5", "x", "code", "a -> b"};
  const std::vector<std::string> naming = {
      "dsml", "DSML", "invoke", "parameter", "function_calls", "tool_calls", "the tool_calls wrapper",
      "`<dsml invoke>`", "`</dsml invoke>`", "`<dsml parameter>`", "<DSML tool_calls", "`<dsml function_calls>`",
      "`</dsml tool_calls>`", "\xEF\xBD\x9C", "the \xEF\xBD\x9C" "DSML\xEF\xBD\x9C prefix", "`<\xEF\xBD\x9C" "DSML\xEF\xBD\x9Cinvoke>`",
      "<\xEF\xBD\x9C", "`<think>`", "=>"};
  const std::string call =
      "\n<\xEF\xBD\x9C" "DSML\xEF\xBD\x9C" "function_calls>\n<\xEF\xBD\x9C" "DSML\xEF\xBD\x9Cinvoke name=\"read_file\">\n"
      "<\xEF\xBD\x9C" "DSML\xEF\xBD\x9Cparameter name=\"path\" string=\"true\">src/a.cpp</\xEF\xBD\x9C" "DSML\xEF\xBD\x9Cparameter>\n"
      "</\xEF\xBD\x9C" "DSML\xEF\xBD\x9Cinvoke>\n</\xEF\xBD\x9C" "DSML\xEF\xBD\x9C" "function_calls>\n";
  std::mt19937 random(20261230);
  const auto text = [&](std::size_t words) {
    std::string out;
    for (std::size_t i = 0; i < words; ++i) {
      if (i != 0) out += random() % 12 == 0 ? "\n" : " ";
      out += random() % 6 == 0 ? naming[random() % naming.size()] : plain[random() % plain.size()];
    }
    return out;
  };
  for (int round = 0; round < 16; ++round) {
    // Half the chats make the call before the prose names anything, half after.
    std::string reply = round % 2 == 0 ? "Reading it first." + call : "";
    while (reply.size() < 5000) {
      const std::size_t words = 10 + random() % 50;
      switch (random() % 12) {
        case 0: reply += text(words / 2) + call + text(words / 2); break;
        case 1: reply += "<think>" + text(5 + random() % 25) + "</think>\n" + text(words); break;
        case 2: reply += text(words / 2) + "\n<tool_call>{\"name\": \"read_file\", \"arguments\": {\"pa\n" + text(words / 2); break;
        default: reply += text(words);
      }
      reply += "\n";
    }
    std::vector<std::size_t> sizes;
    for (int i = 0; i < 32; ++i) sizes.push_back(1 + random() % 12);
    ASSERT_TRUE(agrees_at_every_piece(reply, {1})) << "round " << round;
    ASSERT_TRUE(agrees_at_every_piece(reply, sizes)) << "round " << round;
    if (round % 2 == 0) {
      const TextToolCallRecovery recovery = parse_text_tool_calls(reply, {});
      ASSERT_FALSE(recovery.tool_calls.empty()) << "round " << round;
      EXPECT_EQ(recovery.tool_calls.front().function.name, "read_file");
      EXPECT_EQ(recovery.text.find("read_file"), std::string::npos);
    }
  }
}

// A chat about DSML tool calls whose prose also quotes whole DSML pairs (an invoke with its name, a
// wrapper around one, a lone wrapper, the fullwidth-bar form), names openings that never close and
// closings without an opening, and now and then makes a real call: the pairs are removed, the
// leftover markup cuts the visible text, and a later wrapper closer may pair with an opening left
// before it. Fed a byte at a time and in random pieces, the visible text after every piece is the
// whole-text strip of what has arrived.
TEST(TransportStripStream, AgreesOnChatsThatQuoteWholeDsmlPairs) {
  const std::vector<std::string> plain = {"the", "parser", "reads", "tags", "and", "a", "\xC3\xA9t\xC3\xA9", "x", "a -> b",
                                          "x > y", "\xE6\x97\xA5"};
  const std::vector<std::string> naming = {
      "dsml", "invoke", "parameter", "tool_calls", "`<dsml invoke>`", "`</dsml invoke>`", "`<dsml parameter>`",
      "`<DSML tool_calls>`", "`</dsml function_calls>`", "\xEF\xBD\x9C", "<",
      "`<dsml invoke name=\"read_file\">src/a.cpp</dsml invoke>`",
      "`<\xEF\xBD\x9C" "DSML\xEF\xBD\x9Cinvoke name=\"grep\"><\xEF\xBD\x9C" "DSML\xEF\xBD\x9Cparameter name=\"q\">x</\xEF\xBD\x9C"
      "DSML\xEF\xBD\x9Cparameter></\xEF\xBD\x9C" "DSML\xEF\xBD\x9Cinvoke>`",
      "<dsml invoke name=\"cut\">", "</dsml invoke>", "<tool_call>", "</tool_call>"};
  // Every pair quoted, wrappers included; or only invokes, so that the wrapper openings the prose
  // leaves never close and the cut stays at one of them.
  std::vector<std::string> with_wrappers = naming;
  for (const char* wrapper : {"`</dsml tool_calls>`", "`<dsml tool_calls><dsml invoke name=\"ls\"></dsml invoke></dsml tool_calls>`",
                              "`<DSML function_calls>a call</DSML function_calls>`", "<dsml tool_calls><dsml invoke name=\"ls\">",
                              "</dsml invoke></dsml tool_calls>"}) {
    with_wrappers.emplace_back(wrapper);
  }
  const std::string call =
      "\n<\xEF\xBD\x9C" "DSML\xEF\xBD\x9C" "function_calls>\n<\xEF\xBD\x9C" "DSML\xEF\xBD\x9Cinvoke name=\"read_file\">\n"
      "</\xEF\xBD\x9C" "DSML\xEF\xBD\x9Cinvoke>\n</\xEF\xBD\x9C" "DSML\xEF\xBD\x9C" "function_calls>\n";
  const std::pair<const std::vector<std::string>*, const char*> vocabularies[] = {
      {&with_wrappers, "every pair"}, {&naming, "invokes only"}};
  std::mt19937 random(20270101);
  for (const auto& [vocabulary, which] : vocabularies) {
    for (int round = 0; round < 48; ++round) {
      // Quoted markup from one word in two to one in twelve: cuts early or late, pairs dense or sparse.
      const unsigned every = 2 + static_cast<unsigned>(round % 11);
      std::string reply = round % 3 == 0 ? "Reading it first." + call : "";
      while (reply.size() < 4000) {
        if (vocabulary == &with_wrappers && random() % 40 == 0) reply += call;
        reply += random() % every == 0 ? (*vocabulary)[random() % vocabulary->size()] : plain[random() % plain.size()];
        reply += random() % 12 == 0 ? "\n" : " ";
      }
      std::vector<std::size_t> sizes;
      for (int i = 0; i < 32; ++i) sizes.push_back(1 + random() % 12);
      ASSERT_TRUE(agrees_at_every_piece(reply, {1})) << which << ", round " << round;
      ASSERT_TRUE(agrees_at_every_piece(reply, sizes)) << which << ", round " << round;
    }
  }
}

}  // namespace
}  // namespace quorvex::llm
