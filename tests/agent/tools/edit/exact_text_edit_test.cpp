// The exact-text edit engine on texts held in memory: how the occurrence argument reads, which
// matches an edit takes, the splice of each mode, the blank-file rule and the failure texts.

#include "agent/tools/edit/exact_text_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/core/arguments/tool_input.h"
#include "agent/tools/edit/edit_input.h"
#include "agent/tools/edit/exact_text_edit_records.h"

namespace quorvex::tools::edit {
namespace {

using Kind = Occurrence::Kind;

std::string text_of(const ExactEditResult& result) {
  if (const auto* text = std::get_if<std::string>(&result)) return *text;
  return "failure: " + std::get<ApplyFailure>(result).message;
}

// An occurrence as a call's `occurrence` member gives it (none for no member).
struct OccurrenceMember {
  Occurrence occurrence;
};
const records::RecordDescription<OccurrenceMember>& describe(records::Tag<OccurrenceMember>) {
  static const auto description = records::RecordDescription<OccurrenceMember>("OccurrenceMember")
                                      .field("occurrence", &OccurrenceMember::occurrence,
                                             records::Presence::kDefaulted, read_occurrence);
  return description;
}
Occurrence parse_occurrence(const Json* value) {
  const Json arguments = value == nullptr ? Json::object() : Json{{"occurrence", *value}};
  return read_tool_input_or_empty<OccurrenceMember>(arguments).occurrence;
}

TEST(ParseOccurrence, ReadsNumbersAndTexts) {
  struct Case {
    Json value;
    Occurrence expected;
  };
  const std::vector<Case> cases = {
      {Json::parse("2"), Occurrence::nth(2)},
      {Json::parse("0"), Occurrence::nth(1)},
      {Json(std::int64_t{3}), Occurrence::nth(3)},
      {Json::parse("-1"), Occurrence::none()},
      {Json::parse("2.5"), Occurrence::none()},
      {Json::parse("2.0"), Occurrence::none()},
      {Json::parse("1e2"), Occurrence::none()},
      {Json::parse("18446744073709551615"), Occurrence::nth(18446744073709551615ULL)},
      {Json("One"), Occurrence::none()},
      {Json("ALL"), Occurrence::all()},
      {Json(" all "), Occurrence::all()},
      {Json("+2"), Occurrence::nth(2)},
      {Json(" 3 "), Occurrence::nth(3)},
      {Json("\u00a03\u3000"), Occurrence::nth(3)},  // Unicode white space is trimmed too
      {Json("0"), Occurrence::nth(1)},
      {Json("-1"), Occurrence::none()},
      {Json("2.5"), Occurrence::none()},
      {Json("first"), Occurrence::none()},
      {Json("+"), Occurrence::none()},
      {Json("-"), Occurrence::none()},
      {Json(""), Occurrence::none()},
      {Json("18446744073709551616"), Occurrence::none()},  // one past the 64-bit range
      {Json(true), Occurrence::none()},
      {Json::array({1}), Occurrence::none()},
      {Json(nullptr), Occurrence::none()},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_occurrence(&c.value), c.expected) << c.value.dump();
  EXPECT_EQ(parse_occurrence(nullptr), Occurrence::none());
}

TEST(ExactTextEdit, SplicesTheChosenMatches) {
  struct Case {
    std::string name;
    std::string current, exact, insert;
    Occurrence occurrence;
    EditMode mode;
    std::string expected;
  };
  const std::string three = "x();\ny();\nx();\nx();\n";
  const std::vector<Case> cases = {
      {"replace one", "a\n  foo();\n", "foo();", "bar();", Occurrence::none(), EditMode::Replace,
       "a\n  bar();\n"},
      {"replace all", three, "x();", "z();", Occurrence::all(), EditMode::Replace,
       "z();\ny();\nz();\nz();\n"},
      {"replace second", three, "x();", "z();", Occurrence::nth(2), EditMode::Replace,
       "x();\ny();\nz();\nx();\n"},
      {"replace first by 0", three, "x();", "z();", Occurrence::nth(0), EditMode::Replace,
       "z();\ny();\nx();\nx();\n"},
      {"delete", "keep;drop;keep", "drop;", "", Occurrence::none(), EditMode::Replace, "keep;keep"},
      {"append joins", "x = 1;", "x = 1;", "y = 2;", Occurrence::none(), EditMode::Append, "x = 1;y = 2;"},
      {"prepend joins", "import a;\n", "import a;", "import b;", Occurrence::none(), EditMode::Prepend,
       "import b;import a;\n"},
      {"append all", "a-a-a", "a", "!", Occurrence::all(), EditMode::Append, "a!-a!-a!"},
      {"prepend all", "a-a-a", "a", "!", Occurrence::all(), EditMode::Prepend, "!a-!a-!a"},
      {"non-overlapping all", "aaaa", "aa", "b", Occurrence::all(), EditMode::Replace, "bb"},
      {"only the first of three", "aaa", "aa", "b", Occurrence::none(), EditMode::Replace, "ba"},
      {"case counts", "Foo foo", "foo", "bar", Occurrence::none(), EditMode::Replace, "Foo bar"},
      {"multi-byte", "α → β\n", "→", "⇒", Occurrence::none(), EditMode::Replace, "α ⇒ β\n"},
      {"no final line break kept", "one\ntwo", "two", "2", Occurrence::none(), EditMode::Replace, "one\n2"},
      {"blank file filled", "   \n", "whatever", "hello", Occurrence::none(), EditMode::Replace, "hello"},
      {"blank file filled with no quote", "", "", "hello", Occurrence::none(), EditMode::Replace, "hello"},
      {"blank file takes a replacement whatever the occurrence", "\t", "x", "hi", Occurrence::nth(9),
       EditMode::Replace, "hi"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_of(apply_exact_text_edit(c.current, c.exact, c.insert, c.occurrence, c.mode, "src/a.ts")),
              c.expected)
        << c.name;
    std::string in_place = c.current;
    EXPECT_FALSE(
        apply_exact_text_edit_in_place(in_place, c.exact, c.insert, c.occurrence, c.mode, "src/a.ts"))
        << c.name;
    EXPECT_EQ(in_place, c.expected) << c.name;
  }
}

TEST(ExactTextEdit, FailuresSayWhyNothingChanged) {
  struct Case {
    std::string name;
    std::string current, exact, insert;
    Occurrence occurrence;
    EditMode mode;
    std::string code, message;
  };
  const std::string three = "x();\ny();\nx();\nx();\n";
  const std::string empty_quote = "files.make_edits on src/a.ts requires a non-empty exact_text_to_replace.";
  const std::vector<Case> cases = {
      {"ambiguous", three, "x();", "z();", Occurrence::none(), EditMode::Replace, "ambiguous_match",
       "exact_text_to_replace matched 3 times in src/a.ts. Pass occurrence (1-based or all)."},
      {"out of range", three, "x();", "z();", Occurrence::nth(4), EditMode::Replace, "ambiguous_match",
       "exact_text_to_replace matched 3 times in src/a.ts. occurrence 4 is out of range."},
      {"overlap counts once", "aaaa", "aa", "b", Occurrence::none(), EditMode::Replace, "ambiguous_match",
       "exact_text_to_replace matched 2 times in src/a.ts. Pass occurrence (1-based or all)."},
      {"not found", "abc", "abd", "x", Occurrence::none(), EditMode::Replace, "no_match",
       "exact_text_to_replace was not found in src/a.ts."},
      {"not found with all", "abc", "abd", "x", Occurrence::all(), EditMode::Replace, "no_match",
       "exact_text_to_replace was not found in src/a.ts."},
      {"line endings count", "a\r\nb", "a\nb", "x", Occurrence::none(), EditMode::Replace, "no_match",
       "exact_text_to_replace was not found in src/a.ts."},
      {"empty quote", "abc", "", "x", Occurrence::none(), EditMode::Replace, "no_match", empty_quote},
      {"blank file, blank replacement", " \n", "", "  ", Occurrence::none(), EditMode::Replace, "no_match",
       empty_quote},
      {"prepend to a blank file", "", "", "x", Occurrence::none(), EditMode::Prepend, "no_match",
       empty_quote},
      {"append to a blank file", "  ", "", "x", Occurrence::none(), EditMode::Append, "no_match",
       empty_quote},
      {"blank file, replacement blank, quote absent", "\n", "x", "", Occurrence::none(), EditMode::Replace,
       "no_match", "exact_text_to_replace was not found in src/a.ts."},
  };
  for (const Case& c : cases) {
    const ExactEditResult result =
        apply_exact_text_edit(c.current, c.exact, c.insert, c.occurrence, c.mode, "src/a.ts");
    ASSERT_TRUE(std::holds_alternative<ApplyFailure>(result)) << c.name << ": " << text_of(result);
    EXPECT_EQ(std::get<ApplyFailure>(result), (ApplyFailure{c.code, "src/a.ts", c.message})) << c.name;
    std::string in_place = c.current;
    EXPECT_EQ(apply_exact_text_edit_in_place(in_place, c.exact, c.insert, c.occurrence, c.mode, "src/a.ts"),
              std::get<ApplyFailure>(result))
        << c.name;
    EXPECT_EQ(in_place, c.current) << c.name;
  }
}

TEST(ExactTextEdit, SpliceAtMatchKeepsTheSurroundings) {
  struct Case {
    EditMode mode;
    std::string expected;
  };
  // The match "bc" at 1 in "abcd".
  for (const Case& c : std::vector<Case>{
           {EditMode::Replace, "aXd"}, {EditMode::Prepend, "aXbcd"}, {EditMode::Append, "abcXd"}}) {
    EXPECT_EQ(splice_at_match("abcd", 1, 2, "X", c.mode), c.expected);
  }
  EXPECT_EQ(splice_at_match("abcd", 4, 0, "X", EditMode::Replace), "abcdX");
}

TEST(ExactTextEdit, MatchesDoNotOverlap) {
  EXPECT_EQ(find_exact_matches("aaaa", "aa"), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(find_exact_matches("aaa", "aa"), (std::vector<std::size_t>{0}));
  EXPECT_TRUE(find_exact_matches("abc", "").empty());
}

// A quote that holds the marker is matched against the tool-wire view of the file, in which the
// long data URI payload is elided; the payload the quote stands for is put back into the insert text.
class ElidedQuoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    payload_ = std::string(300, 'A');
    file_ = "<img src=\"data:image/png;base64," + payload_ + "\">\n";
  }
  std::string payload_, file_;
};

TEST_F(ElidedQuoteTest, AQuoteWithTheMarkerKeepsTheFilesOwnPayload) {
  const auto result = apply_exact_text_edit(
      file_, "src=\"data:image/png;base64,[giant base64]\"", "src=\"data:image/webp;base64,[giant base64]\"",
      Occurrence::none(), EditMode::Replace, "index.html", giant_base64_locator());
  EXPECT_EQ(text_of(result), "<img src=\"data:image/webp;base64," + payload_ + "\">\n");
}

TEST_F(ElidedQuoteTest, SurplusMarkersFailWithTheLocatorsMessage) {
  const auto result = apply_exact_text_edit(file_, "[giant base64]", "[giant base64][giant base64]",
                                            Occurrence::none(), EditMode::Replace, "index.html",
                                            giant_base64_locator());
  ASSERT_TRUE(std::holds_alternative<ApplyFailure>(result));
  EXPECT_EQ(
      std::get<ApplyFailure>(result),
      (ApplyFailure{"no_match", "index.html",
                    "files.make_edits on index.html: replacement_text has more [giant base64] markers than "
                    "the matched span."}));
}

TEST_F(ElidedQuoteTest, WithoutALocatorTheMarkerIsPlainText) {
  const auto result = apply_exact_text_edit("a [giant base64] b", "[giant base64]", "x", Occurrence::none(),
                                            EditMode::Replace, "f.txt");
  EXPECT_EQ(text_of(result), "a x b");
}

}  // namespace
}  // namespace quorvex::tools::edit
