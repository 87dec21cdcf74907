#include "llm/tool_transport_strip.h"

#include "support/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace quorvex::llm {
namespace {

using namespace std::string_literals;

// ---------------------------------------------------------------------------------------------
// A plain reference of the strip: every search starts again from the text's start after each
// removal and every tag is tested on its own. Slow, but easy to check by eye; the real strip
// resumes its searches and must give the same texts.

std::optional<TextRange> reference_dsml_tag(const std::string& text, const std::string& word, bool closing) {
  const std::string lower = ascii_lower(text);
  std::size_t cursor = 0;
  for (;;) {
    const std::size_t lt = lower.find('<', cursor);
    if (lt == std::string::npos) return std::nullopt;
    const std::size_t gt = lower.find('>', lt);
    if (gt == std::string::npos) return std::nullopt;
    const std::string tag = lower.substr(lt, gt + 1 - lt);
    const bool qualifies = tag.find("dsml") != std::string::npos && tag.find(word) != std::string::npos &&
                           (tag.find('/') != std::string::npos) == closing;
    if (qualifies) {
      if (!closing && word == "invoke" && text.substr(lt, gt + 1 - lt).find("name=") == std::string::npos) {
        cursor = gt + 1;
        continue;
      }
      return TextRange{lt, gt + 1};
    }
    cursor = lt + 1;
  }
}

std::optional<TextRange> reference_pair(const std::string& text, const std::string& word) {
  const auto open = reference_dsml_tag(text, word, false);
  if (!open) return std::nullopt;
  const auto close = reference_dsml_tag(text.substr(open->end), word, true);
  if (!close) return std::nullopt;
  return TextRange{open->start, open->end + close->end};
}

std::string reference_strip_dsml(const std::string& input) {
  std::string text = strip_nul_chars(input);
  bool changed = false;
  for (;;) {
    auto pair = reference_pair(text, "tool_calls");
    if (!pair) pair = reference_pair(text, "function_calls");
    if (!pair) break;
    text.erase(pair->start, pair->end - pair->start);
    changed = true;
  }
  while (const auto pair = reference_pair(text, "invoke")) {
    text.erase(pair->start, pair->end - pair->start);
    changed = true;
  }
  if (const auto start = find_dsml_markup_start(text)) {
    text.resize(*start);
    changed = true;
  }
  const std::size_t lt = text.rfind('<');
  if (lt != std::string::npos && text.find('>', lt) == std::string::npos) {
    const std::string tail = ascii_lower(strip_whitespace(text.substr(lt)));
    if (tail.starts_with("<\xEF\xBD\x9C") || tail.starts_with("<|") || tail.find("dsml") != std::string::npos) {
      text.resize(lt);
      changed = true;
    }
  }
  return changed ? tidy_stripped_whitespace(text) : text;
}

std::string reference_strip(const std::string& input) {
  std::string text = strip_nul_chars(reference_strip_dsml(input));
  bool changed = false;
  for (const std::string word : {"tool_call", "arg_key", "arg_value"}) {
    while (const auto block = find_tag_block(text, word)) {
      text.erase(block->start, block->end - block->start);
      changed = true;
    }
  }
  if (const auto marker = find_tool_call_marker(text)) {
    text.resize(*marker);
    return tidy_stripped_whitespace(text);
  }
  return changed ? tidy_stripped_whitespace(text) : text;
}

// ---------------------------------------------------------------------------------------------

TEST(LlmToolTransportStrip, StripsMarkupAsShown) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  const std::string invoke = "<|DSML|invoke name=\"search_repo\"><|DSML|parameter name=\"q\" string=\"true\">x"
                             "</|DSML|parameter></|DSML|invoke>";
  const Case cases[] = {
      {"no markup keeps its white space", "  a  \n\n\n\n  b  ", "  a  \n\n\n\n  b  "},
      {"no markup, NUL removed", "a\0b"s, "ab"},
      {"empty", "", ""},
      {"only NUL characters", "\0\0"s, ""},
      {"wrapper between prose", "Let me look.\n<|DSML|function_calls>" + invoke + "</|DSML|function_calls>\n\n\nDone.",
       "Let me look.\n\nDone."},
      {"bare invoke; blanks inside a line stay", "before " + invoke + " after", "before  after"},
      {"cut inside a fullwidth DSML tag", "Working on it <\xEF\xBD\x9C" "DSM", "Working on it"},
      {"cut at a trailing <|", "Working on it\n<|", "Working on it\n"},
      {"cut at upper-case DSML after '<'", "Working <DSML", "Working"},
      {"cut when the tail holds dsml later", "x < a dsml", "x"},
      {"a less-than and a letter stay", "if a < b", "if a < b"},
      {"unclosed tool call loses the rest", "Hi <tool_call>search\nmore prose here", "Hi"},
      {"complete tool-call block mid paragraph",
       "First part <tool_call>search_repo<arg_key>q</arg_key><arg_value>x</arg_value></tool_call> second part.",
       "First part  second part."},
      {"stray closing arg_value cuts", "<tool_call>a</tool_call>ok </arg_value> gone", "ok"},
      {"code indentation lost after a strip",
       "code:\n    int x;\n<tool_call>t</tool_call>", "code:\nint x;\n"},
      {"code indentation kept without a strip", "code:\n    int x;\n", "code:\n    int x;\n"},
      {"four empty lines collapse after a strip", "a\n\n\n\n\nb<arg_key>k</arg_key>", "a\n\nb"},
      {"carriage returns are ordinary", "a\r\n\r\n\r\nb<arg_key>k</arg_key>", "a\r\n\r\n\r\nb"},
      {"invoke whose name holds a slash is cut by the leftover step",
       "keep <|DSML|invoke name=\"a/b\">x</|DSML|invoke> tail", "keep"},
      {"unclosed tool_calls wrapper, later function_calls still removed",
       "A <|DSML|tool_calls> B <|DSML|function_calls>" + invoke + "</|DSML|function_calls> C",
       "A"},
      {"plain invoke tag without dsml stays", "use <invoke name=\"x\">y</invoke> here",
       "use <invoke name=\"x\">y</invoke> here"},
      {"far-away dsml mention is prose", "<b>" + std::string(60, 'z') + " dsml invoke", "<b>" + std::string(60, 'z') + " dsml invoke"},
      {"tool-call marker in a code sample is markup", "Write `<tool_call>` to call", "Write `"},
      {"mixed case tool-call tags", "a <TOOL_CALL>x</Tool_Call> b", "a  b"},
      {"tool_calls tag counts as a tool_call block", "a <tool_calls>x</tool_calls> b", "a  b"},
      {"leading blanks of the first line stay", "   lead <arg_key>k</arg_key>", "   lead"},
      {"an opening joined across a removed block is removed next",
       "a <tool<tool_call>x</tool_call>_call>y</tool_call> b", "a  b"},
      {"tags of a later stage do not join an earlier stage's word",
       "a <tool<arg_key>k</arg_key>_call>x</tool_call> b", "a"},
      {"NUL inside markup words", "a <tool\0_call>x</tool_call> b"s, "a  b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(strip_tool_transport_markup(c.in), c.out) << c.what;
    EXPECT_EQ(reference_strip(c.in), c.out) << "reference: " << c.what;
  }
}

TEST(LlmToolTransportStrip, DsmlStripLeavesToolCallTags) {
  EXPECT_EQ(strip_dsml_markup("a <tool_call>x</tool_call>"), "a <tool_call>x</tool_call>");
  EXPECT_EQ(strip_dsml_markup("a\0"s), "a");
  EXPECT_EQ(strip_dsml_markup("a <|dsml|invoke name=\"t\"></|dsml|invoke>   \n  b"), "a\nb");
}

TEST(LlmToolTransportStrip, FindsDsmlTags) {
  struct Case {
    const char* what;
    std::string text;
    std::string word;
    bool closing;
    std::optional<TextRange> found;
  };
  const Case cases[] = {
      {"opening invoke", "x<|DSML|invoke name=\"a\">", "invoke", false, TextRange{1, 24}},
      {"invoke without name= passed over", "<dsml invoke><dsml invoke name=\"b\">", "invoke", false,
       TextRange{13, 35}},
      {"NAME= in capitals is not name=", "<dsml invoke NAME=\"b\">", "invoke", false, std::nullopt},
      {"closing wanted", "<dsml invoke name=\"a\"></dsml invoke>", "invoke", true, TextRange{22, 36}},
      {"slash in an attribute makes a closing tag", "<dsml parameter name=\"a/b\">", "parameter", false,
       std::nullopt},
      {"keyword as a substring", "<dsml parameters>", "parameter", false, TextRange{0, 17}},
      {"no '>'", "<dsml invoke name=", "invoke", false, std::nullopt},
      {"nested '<' shares the '>'", "<a <dsml tool_calls>", "tool_calls", false, TextRange{0, 20}},
      {"an earlier '<' with a slash is passed over", "</x <dsml tool_calls>", "tool_calls", false,
       TextRange{4, 21}},
      {"keyword matched without case", "<DSML TOOL_CALLS>", "Tool_Calls", false, TextRange{0, 17}},
  };
  for (const Case& c : cases) EXPECT_EQ(find_dsml_tag(c.text, c.word, c.closing), c.found) << c.what;
}

TEST(LlmToolTransportStrip, FindsMarkupStartWithinTheWindow) {
  EXPECT_EQ(find_dsml_markup_start("ab <| D S M L | invoke"), 3u);
  EXPECT_EQ(find_dsml_markup_start("<a> then <dsml parameter"), 0u);
  EXPECT_EQ(find_dsml_markup_start("<a>" + std::string(50, '-') + "<dsml parameter"), 53u);
  EXPECT_EQ(find_dsml_markup_start("<dsml only"), std::nullopt);
  EXPECT_EQ(find_dsml_markup_start("no tags dsml invoke"), std::nullopt);
  // 48 characters, not bytes: multi-byte letters count once and white space is removed after.
  const std::string pad(40, 'x');
  EXPECT_EQ(find_dsml_markup_start("<" + pad + "dsmlinvoke"), std::nullopt);
  EXPECT_EQ(find_dsml_markup_start("<" + std::string(20, ' ') + "dsml\u00a0invoke"), 0u);
  std::string wide = "<";
  for (int i = 0; i < 37; ++i) wide += "\u00e9";
  EXPECT_EQ(find_dsml_markup_start(wide + "dsmlinvoke"), 0u);
  EXPECT_EQ(find_dsml_markup_start(wide + "\u00e9dsmlinvoke"), std::nullopt);
}

TEST(LlmToolTransportStrip, FindsToolCallMarkersAndBlocks) {
  EXPECT_EQ(find_tool_call_marker("abc"), std::nullopt);
  EXPECT_EQ(find_tool_call_marker("x </ARG_VALUE> <arg_key"), 2u);
  EXPECT_EQ(find_tool_call_marker("<tool_calls>"), 0u);

  EXPECT_EQ(find_tag_block("a<tool_call>b</tool_call>c", "tool_call"), (TextRange{1, 25}));
  EXPECT_EQ(find_tag_block("<tool_call x", "tool_call"), std::nullopt);
  EXPECT_EQ(find_tag_block("<tool_call>x</tool_call", "tool_call"), std::nullopt);
  // Only the first opening is tried: an unclosed one swallows the later complete block.
  EXPECT_EQ(find_tag_block("<tool_call>a <tool_call>b</tool_call>", "tool_call"), (TextRange{0, 37}));
  EXPECT_EQ(find_all_tag_blocks("<arg_key>a</arg_key> <ARG_KEY>b</arg_key> <arg_key>", "arg_key"),
            (std::vector<TextRange>{{0, 20}, {21, 41}}));
}

TEST(LlmToolTransportStrip, TidiesWhiteSpace) {
  const std::pair<std::string, std::string> cases[] = {
      {"  a  \n  b  ", "  a\nb"},
      {"a\n\n\n\nb", "a\n\nb"},
      {"a\n \t\n \n\nb", "a\n\nb"},
      {"a\n\n\n", "a\n\n"},
      {"a\r\n  b", "a\r\nb"},
      {" \t ", ""},
      {"\u00e9  x", "\u00e9  x"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(tidy_stripped_whitespace(in), out) << in;
}

TEST(LlmToolTransportStrip, RemovesNulAndWhiteSpace) {
  EXPECT_EQ(strip_nul_chars("a\0b\0"s), "ab");
  EXPECT_EQ(strip_whitespace(" a\tb\n\u00a0c\u3000\u2028d\xff "), "abcd\xff");
}

// Many adjacent blocks, unclosed openers before complete pairs, tags joined across removed ranges:
// the resumed searches must give exactly the texts of the plain restart-from-the-start reading.
TEST(LlmToolTransportStrip, AgreesWithThePlainReadingOnGeneratedTexts) {
  const std::vector<std::string> pieces = {
      "<|DSML|tool_calls>", "</|DSML|tool_calls>", "<|DSML|function_calls>", "</|DSML|function_calls>",
      "<|DSML|invoke name=\"a\">", "</|DSML|invoke>", "<dsml invoke>", "</dsml tool_", "calls>",
      "<tool_call>", "</tool_call>", "<arg_key>", "</arg_key>", "<arg_value>", "</ARG_VALUE>", "<tool",
      "_call>", "<", ">", "/", "dsml", "prose ", "\n", "\n\n\n", "  ", "<|", "x", "\0"s,
  };
  std::mt19937 random(20261217);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 14);
  for (int round = 0; round < 1500; ++round) {
    std::string text;
    const int count = length(random);
    for (int i = 0; i < count; ++i) text += pieces[pick(random)];
    ASSERT_EQ(strip_dsml_markup(text), reference_strip_dsml(text)) << text;
    ASSERT_EQ(strip_tool_transport_markup(text), reference_strip(text)) << text;
  }
}

TEST(LlmToolTransportStrip, LongRepliesWithManyBlocks) {
  std::string text;
  std::string expected;
  for (int i = 0; i < 2000; ++i) {
    text += "line " + std::to_string(i) + " <tool_call>t<arg_key>k</arg_key><arg_value>v</arg_value></tool_call>";
    text += "<|DSML|function_calls><|DSML|invoke name=\"a\"></|DSML|invoke></|DSML|function_calls>\n";
    expected += "line " + std::to_string(i) + "\n";
  }
  EXPECT_EQ(strip_tool_transport_markup(text), expected);
}

}  // namespace
}  // namespace quorvex::llm
