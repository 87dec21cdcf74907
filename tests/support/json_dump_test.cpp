#include "support/json_dump.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/text.h"

namespace quorvex {
namespace {

std::string library_dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string appended(const Json& value, std::string prefix = {}) {
  append_json_dump(prefix, value);
  return prefix;
}

// Whether every text of the value, keys included, is well-formed UTF-8, and no value of it is binary.
bool texts_are_utf8(const Json& value) {
  if (value.is_binary()) return false;
  if (value.is_string()) return is_valid_utf8(value.get_ref<const std::string&>());
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      if (!is_valid_utf8(key) || !texts_are_utf8(member)) return false;
    }
  }
  if (value.is_array()) {
    for (const Json& element : value) {
      if (!texts_are_utf8(element)) return false;
    }
  }
  return true;
}

TEST(JsonDumpTest, WritesWhatTheLibrarysDumpWritesForEachKindOfValue) {
  const std::vector<Json> cases = {
      Json(nullptr),
      Json(true),
      Json(false),
      Json(0),
      Json(-1),
      Json(std::numeric_limits<std::int64_t>::min()),
      Json(std::numeric_limits<std::uint64_t>::max()),
      Json(0.0),
      Json(-0.0),
      Json(1.0),
      Json(0.1),
      Json(1e300),
      Json(-2.5e-300),
      Json(std::nan("")),
      Json(std::numeric_limits<double>::infinity()),
      Json(""),
      Json("plain ASCII text with / and ~ and \x7f"),
      Json("quote \" backslash \\ and \b \f \n \r \t"),
      Json(std::string("\x00\x01\x1f end", 8)),
      Json("two bytes \xc3\xa9, three \xe2\x82\xac, four \xf0\x9f\x98\x80, edges \xed\x9f\xbf \xef\xbf\xbf \xf4\x8f\xbf\xbf"),
      Json("lone continuation \x80 here"),
      Json("overlong \xc0\xaf and \xe0\x80\xaf"),
      Json("surrogate \xed\xa0\x80 inside"),
      Json("past the top \xf4\x90\x80\x80 and \xf5\x80"),
      Json("cut short at the end \xe2\x82"),
      Json("cut short \xe2\x82 in the middle"),
      Json("\xff\xfe"),
      Json::array(),
      Json::object(),
      Json::binary({1, 2, 3}),
      Json::binary({4, 5}, 7),
      Json{{"b", 1}, {"a", {{"nested", Json::array({1, "two", nullptr, 3.5})}}}, {"\xc3\xa9t\xc3\xa9", "key"}},
      Json{{"bad key \xff", "value"}, {"good", "\xe2\x82"}},
      Json::array({Json::object(), Json::array(), Json::array({Json::array({Json::array()})})}),
  };
  for (const Json& value : cases) {
    EXPECT_EQ(appended(value), library_dump(value)) << library_dump(value);
    // The same text, said to be exact when no text of it needed a replacement and it holds no binary value.
    std::string exact = "kept ";
    const bool as_is = append_exact_json_dump(exact, value);
    EXPECT_EQ(exact, "kept " + library_dump(value));
    EXPECT_EQ(as_is, texts_are_utf8(value)) << library_dump(value);
  }
}

// Every byte that asks for an escape or starts a sequence, and its plain neighbours, at every place of
// the words a long run of plain text is read in, alone and two together.
TEST(JsonDumpTest, ABytePlacedAnywhereInARunIsWrittenAsTheLibraryWritesIt) {
  const std::vector<std::string> bytes = {std::string(1, '\0'), "\x1f", " ", "!", "\"", "#", "[", "\\", "]",
                                          "\x7f", "\x80", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xc3",
                                          "\xff", "\n"};
  const std::string run = "abcdefghijklmnopqrstuvwx";
  for (const std::string& byte : bytes) {
    for (std::size_t at = 0; at <= run.size(); ++at) {
      std::string text = run;
      text.insert(at, byte);
      EXPECT_EQ(appended(Json(text)), library_dump(Json(text))) << at;
      text.insert(std::min(text.size(), at + 9), byte);
      EXPECT_EQ(appended(Json(text)), library_dump(Json(text))) << at;
      const Json keyed = {{text, text}};
      EXPECT_EQ(appended(keyed), library_dump(keyed)) << at;
    }
  }
}

TEST(JsonDumpTest, AppendsAfterWhatTheTextAlreadyHolds) {
  const Json value = {{"kind", "paint_face"}, {"text", "caf\xc3\xa9\n"}, {"n", 2.5}, {"bad", "\xff"}};
  EXPECT_EQ(appended(value, "{\"payload\":"), "{\"payload\":" + library_dump(value));
}

// Random values of every kind, texts drawn from bytes that need escapes, multi-byte sequences whole
// and broken, and plain runs, against the library's own writer.
Json random_value(std::mt19937& random, int depth) {
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const auto text = [&]() {
    static const std::vector<std::string> pieces = {"a",    "plain run of text ", "\"", "\\", "\n", "\t",
                                                    "\x01", "\x1f",               "\x7f", "\xc3\xa9", "\xe2\x82\xac",
                                                    "\xf0\x9f\x98\x80", "\x80",   "\xc3", "\xe2\x82", "\xed\xa0\x80",
                                                    "\xf4\x90\x80\x80", "\xff",   "/"};
    std::string out;
    for (int i = pick(12); i > 0; --i) out += pieces[static_cast<std::size_t>(pick(static_cast<int>(pieces.size())))];
    return out;
  };
  switch (depth > 3 ? pick(5) : pick(7)) {
    case 0: return Json(nullptr);
    case 1: return Json(pick(2) == 0);
    case 2: return Json(static_cast<std::int64_t>(random()) - (1LL << 31));
    case 3: return Json(std::ldexp(static_cast<double>(random()), pick(200) - 100));
    case 4: return Json(text());
    case 5: {
      Json array = Json::array();
      for (int i = pick(5); i > 0; --i) array.push_back(random_value(random, depth + 1));
      return array;
    }
    default: {
      Json object = Json::object();
      for (int i = pick(5); i > 0; --i) object[text()] = random_value(random, depth + 1);
      return object;
    }
  }
}

TEST(JsonDumpTest, RandomValuesAreWrittenAsTheLibraryWritesThem) {
  std::mt19937 random(20261228);
  for (int round = 0; round < 3000; ++round) {
    const Json value = random_value(random, 0);
    ASSERT_EQ(appended(value), library_dump(value)) << "round " << round;
  }
}

}  // namespace
}  // namespace quorvex
