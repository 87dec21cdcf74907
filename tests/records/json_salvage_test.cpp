// Tool-call arguments salvaged from cut-off or wrapped transport text.

#include "records/json_salvage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace quorvex::records {
namespace {

struct Expected {
  Json object;
  bool string_closed = false;
};

void expect_salvage(const std::string& text, const std::optional<Expected>& expected) {
  const auto salvaged = extract_json_objects(text);
  if (!expected) {
    EXPECT_FALSE(salvaged.has_value()) << text << " gave " << salvaged->object.dump();
    return;
  }
  ASSERT_TRUE(salvaged.has_value()) << text;
  EXPECT_EQ(salvaged->object, expected->object) << text;
  EXPECT_EQ(salvaged->string_closed, expected->string_closed) << text;
}

TEST(JsonSalvage, CutOffObjects) {
  expect_salvage(R"({"path": "src/a.ts", "content": "line one\nline tw)",
                 Expected{{{"path", "src/a.ts"}, {"content", "line one\nline tw"}}, true});
  expect_salvage(R"({"path": "a", "content": "done")", Expected{{{"path", "a"}, {"content", "done"}}, false});
  expect_salvage(R"({"path": "a", "force":)", Expected{{{"path", "a"}}, false});
  expect_salvage(R"({"path": "a", "force": tr)", Expected{{{"path", "a"}}, false});
  expect_salvage(R"({"path": "a", "n": 12)", Expected{{{"path", "a"}, {"n", 12}}, false});
  expect_salvage(R"({"path": "a", "n": 12.)", Expected{{{"path", "a"}}, false});
  expect_salvage(R"({"path": "a", "ke)", Expected{{{"path", "a"}}, false});
  expect_salvage(R"({"path": "a", ")", Expected{{{"path", "a"}}, false});
  expect_salvage(R"({"path": "a" "b": 1})", Expected{{{"path", "a"}, {"b", 1}}, false});
  expect_salvage(R"({"a": 1, "a": 2, "b": "x)", Expected{{{"a", 2}, {"b", "x"}}, true});
  expect_salvage(
      R"({"edits": [{"path": "a.ts", "exact_text_to_replace": "old te)",
      Expected{{{"edits", Json::array({{{"path", "a.ts"}, {"exact_text_to_replace", "old te"}}})}}, true});
  // A complete inner object is found before the cut-off outer one is salvaged.
  expect_salvage(R"({"edits": [{"path": "a.ts"}, "par)", Expected{{{"path", "a.ts"}}, false});
  expect_salvage(R"({"edits": ["a.ts", "par)", Expected{{{"edits", Json::array({"a.ts", "par"})}}, true});
  expect_salvage(R"({"paths": ["a", "b",)", Expected{{{"paths", Json::array({"a", "b"})}}, false});
  expect_salvage(R"({"paths": [)", std::nullopt);
  expect_salvage(R"({"x": [], "y": [[1, "z)",
                 Expected{{{"x", Json::array()}, {"y", Json::array({Json::array({1, "z"})})}}, true});
  expect_salvage(R"({"outer": {"inner": "cu)", Expected{{{"outer", {{"inner", "cu"}}}}, true});
  expect_salvage(R"({"outer": {)", std::nullopt);
}

TEST(JsonSalvage, TellsTextCutInsideAValue) {
  struct Case {
    const char* text;
    bool open;
  };
  const Case cases[] = {
      {R"({"a":"b"})", false},
      {R"(x {"a":"b"} y)", false},
      {R"({"a":"b)", true},
      {R"({"a":"b\")", true},
      {R"({"a":"b\\"})", false},
      {R"({"a":"}]"})", false},
      {R"({"a":[1,2)", true},
      {R"({"a":{"b":1})", true},
      {R"({"a":1},)", false},
      {R"(} {"a":1})", false},
      {"", false},
      {R"("open)", true},
  };
  for (const Case& c : cases) EXPECT_EQ(ends_inside_json_value(c.text), c.open) << c.text;
}

TEST(JsonSalvage, FindsWholeObjectsInProse) {
  expect_salvage(R"(Here you go: {"path": "a", "n": [1, {"b": "}"}]} thanks)",
                 Expected{{{"path", "a"}, {"n", Json::array({1, {{"b", "}"}}})}}, false});
  expect_salvage(R"(Sure: {"path": "a", "content": "cut)", std::nullopt);
  expect_salvage("{}", std::nullopt);
  expect_salvage("no braces at all", std::nullopt);
  expect_salvage("", std::nullopt);
  expect_salvage(R"({} then {"a": 1})", Expected{{{"a", 1}}, false});
  expect_salvage("  \u00a0{\"a\": true}\u00a0 ", Expected{{{"a", true}}, false});
  expect_salvage("\f{\"a\": \"b", Expected{{{"a", "b"}}, true});
}

TEST(JsonSalvage, SalvagedStringEscapes) {
  struct Case {
    std::string text;
    std::optional<std::string> decoded;
  };
  const Case cases[] = {
      {R"("plain")", "plain"},
      {R"("cut off)", "cut off"},
      {R"("a\"b\\c\/d\ne\rf\tg")", "a\"b\\c/d\ne\rf\tg"},
      {R"("keep \u00e9 and \u20AC")", "keep \u00e9 and \u20ac"},
      {R"("cut \u00)", "cut "},
      {R"("bad \u00zz tail")", "bad "},
      {R"("lone \ud83d surrogate")", "lone \ufffd surrogate"},
      {R"("\b\f letters")", "bf letters"},
      {"\"ends in a backslash\\", "ends in a backslash"},
      {"\"\\\u00e9scaped wide\"", "\u00e9scaped wide"},
      {"\"\\u00e\u00e9 split\"", std::nullopt},
      {"no quote", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(salvage_json_string(c.text, 0), c.decoded) << c.text;
  EXPECT_FALSE(salvage_json_string("\"x\"", 7).has_value());

  const auto salvaged = extract_json_objects("{\"a\": \"tail\\");
  ASSERT_TRUE(salvaged.has_value());
  EXPECT_EQ(salvaged->object, (Json{{"a", "tail"}}));
  EXPECT_TRUE(salvaged->string_closed);
}

TEST(JsonSalvage, StrictValuesAtAnOffset) {
  struct Case {
    std::string text;
    std::optional<Json> value;
    std::size_t end = 0;
  };
  const Case cases[] = {
      {"12.5e+3,", Json(12500.0), 7},
      {"-0 ", Json(0), 2},
      {"01", std::nullopt},
      {"1.", std::nullopt},
      {"1e", std::nullopt},
      {"-x", std::nullopt},
      {"true,", Json(true), 4},
      {"nul", std::nullopt},
      {"\"a\\\"b\" tail", Json("a\"b"), 6},
      {"\"raw\tcontrol\"", std::nullopt},
      {"[1, \"]\", [2]] x", Json::array({1, "]", Json::array({2})}), 13},
      {"{\"a\": [}]}", std::nullopt},
      {"{\"a\": \"}", std::nullopt},
      {"x", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_json_value_at(c.text, 0);
    if (!c.value) {
      EXPECT_FALSE(parsed.has_value()) << c.text;
      continue;
    }
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(parsed->first, *c.value) << c.text;
    EXPECT_EQ(parsed->second, c.end) << c.text;
  }
  EXPECT_FALSE(parse_json_value_at("1", 1).has_value());
  EXPECT_FALSE(parse_json_value_at("1", 99).has_value());
}

TEST(JsonSalvage, NoInputFailsHard) {
  // Every prefix of a nested, escaped arguments text salvages without failing.
  const std::string full =
      R"({"edits": [{"path": "s\\a.ts", "exact_text_to_replace": "\u00e9\"x\n", "replacement_text": "\ud83d\ude00"}],)"
      R"( "n": -1.5e3, "ok": false, "none": null})";
  for (std::size_t cut = 0; cut <= full.size(); ++cut) {
    const auto salvaged = extract_json_objects(full.substr(0, cut));
    if (salvaged) {
      EXPECT_FALSE(salvaged->object.empty());
    }
  }
  const auto whole = extract_json_objects(full);
  ASSERT_TRUE(whole.has_value());
  EXPECT_FALSE(whole->string_closed);
  EXPECT_EQ(whole->object["n"], -1500.0);
}

// The growing salvage, read once per cut of a text as it streams in (in strides of every width up to
// nine bytes), gives at each cut exactly what the whole salvage of that cut gives.
TEST(JsonSalvage, GrowingSalvageMatchesTheWholeSalvageAtEveryCut) {
  const std::string texts[] = {
      R"({"query": "cart total 7", "why": "the cart total sums each line price times its quantity, twice"})",
      R"({"edits": [{"path": "s\\a.ts", "old_text": "\u00e9\"x\n", "new_text": "\ud83d\ude00 {not} \"}\""}], "n": -1.5e3, "ok": false, "none": null})",
      R"({"outer": {"inner": {"deep": ["a", {"b": [1, 2.5, true]}, "c\\"]}, "x": "\u20AC\u00e9"}, "tail": "done"})",
      "  \u00a0{\"a\": \"wide \u00e9 \u4e2d\u6587 \u2028 text\u2028 \", \"b\": \"tab\\there\u00a0\"}\u00a0 \n",
      R"(Here you go: {"path": "a", "n": [1, {"b": "}"}]} and {"c": 2} thanks)",
      R"({"a": "{\"inner\": 1}", "b": {}, "c": {"d": "}{"}, "e": "\\\" {\"x\":1}"})",
      R"({} then {"a": 1, "a": 2, "b": [[1, "z"], {}]})",
      R"({"paths": ["a", "b",, "c"], "bad": tru, "more": "x"})",
      R"({"cut": "\u00)" "\xC3\xA9" R"(", "lone": "\ud83d", "bad": "\u00zz", "ctl": "a)" "\x01" R"(b"})",
      "{\"bytes\": \"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 \xFF\xC3 end\", \"n\": 12.}",
      R"({"n": 12, "m": 1e5, "k": -0, "z": 01})",
      "{\"s\": \"ends in a backslash\\",
      R"({"a": "x", "s": "\u00e9)" "\x80" R"( tail", "t": "\u00e)" "\xA9" R"("})",
      // Long plain runs, with braces, quotes and backslashes at every offset of an eight-byte word.
      R"({"why": "aaaaaaaaaaaaa{bbbbbbbbbbbbbbbb}ccccccc\"dddddddddddddd\\eeeeeeeeeeeeeee\"", "then": )"
      R"({"k": "vvvvvvvvvvvvvvvvvvvvv}{", "l": ["wwwwwwwwwwwwwwwwww", "x\\\"yyyyyyyyy"]}, "z": "qqqqqqqqqqqqqqqqq"})",
  };
  for (const std::string& text : texts) {
    for (std::size_t stride = 1; stride <= 9; ++stride) {
      GrowingJsonObjectSalvage growing;
      for (std::size_t cut = 0;; cut = std::min(text.size(), cut + stride)) {
        const std::string_view prefix = std::string_view(text).substr(0, cut);
        const auto whole = extract_json_objects(prefix);
        const auto grown = growing.extract(prefix);
        ASSERT_EQ(grown.has_value(), whole.has_value()) << "stride " << stride << ", cut " << cut << ": " << prefix;
        if (whole) {
          ASSERT_EQ(grown->object, whole->object) << "stride " << stride << ", cut " << cut << ": " << prefix;
          ASSERT_EQ(grown->string_closed, whole->string_closed) << "stride " << stride << ", cut " << cut;
        }
        if (cut == text.size()) break;
      }
    }
  }
}

// The same over texts drawn from the pieces JSON and its salvage care about (a fixed seed, so each
// run reads the same texts).
TEST(JsonSalvage, GrowingSalvageMatchesTheWholeSalvageOnDrawnTexts) {
  const std::string_view pieces[] = {"{", "}", "[", "]", "\"", "\\", "\\u00e9", "\\ud83d", "\\u00", ":", ",",
                                     " ", "a", "1", ".", "e", "-", "true", "nul", "\xC3\xA9", "\xE2\x80\xA8",
                                     "\xC2\xA0", "\xE2\x82", "\x80", "\\u00e", "\n", "{\"k\": \"", "\", \"v\": "};
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int round = 0; round < 400; ++round) {
    std::string text = next() % 3 == 0 ? "" : "{";
    const std::size_t count = 8 + next() % 40;
    for (std::size_t k = 0; k < count; ++k) text += pieces[next() % std::size(pieces)];
    const std::size_t stride = 1 + next() % 4;
    GrowingJsonObjectSalvage growing;
    for (std::size_t cut = 0;; cut = std::min(text.size(), cut + stride)) {
      const std::string_view prefix = std::string_view(text).substr(0, cut);
      const auto whole = extract_json_objects(prefix);
      const auto grown = growing.extract(prefix);
      ASSERT_EQ(grown.has_value(), whole.has_value()) << "cut " << cut << ": " << prefix;
      if (whole) {
        ASSERT_EQ(grown->object, whole->object) << "cut " << cut << ": " << prefix;
        ASSERT_EQ(grown->string_closed, whole->string_closed) << "cut " << cut << ": " << prefix;
      }
      if (cut == text.size()) break;
    }
  }
}

// A text that does not grow from the last read is read afresh.
TEST(JsonSalvage, GrowingSalvageReadsAShorterOrNewlyTrimmedTextAfresh) {
  GrowingJsonObjectSalvage growing;
  ASSERT_TRUE(growing.extract(R"({"a": "long text)"));
  const auto shorter = growing.extract(R"({"b": 1)");
  ASSERT_TRUE(shorter);
  EXPECT_EQ(shorter->object, (Json{{"b", 1}}));
  // A partial code point at the start becomes white space: the trimmed text begins elsewhere.
  GrowingJsonObjectSalvage spaced;
  EXPECT_FALSE(spaced.extract("\xE2\x80"));
  const auto trimmed = spaced.extract("\xE2\x80\xA8{\"c\": \"d");
  ASSERT_TRUE(trimmed);
  EXPECT_EQ(trimmed->object, (Json{{"c", "d"}}));
}

}  // namespace
}  // namespace quorvex::records
