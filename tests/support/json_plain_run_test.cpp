#include "support/json_plain_run.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/json.h"
#include "support/json_dump.h"
#include "support/json_read.h"
#include "support/json_value_check.h"
#include "support/json_writer.h"
#include "support/text.h"

namespace quorvex {
namespace {

// Every byte or sequence a JSON text's reader or writer has to look at on its own, well-formed or not.
const std::vector<std::string>& looked_at() {
  static const std::vector<std::string> pieces = {
      "\"", "\\", "\n", "\t", std::string(1, '\0'), "\x01", "\x1f", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80",
      "\x80", "\xc3", "\xe2\x82", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xff", "\xc0\xaf",
  };
  return pieces;
}

// Plain runs of every length around a word, with one piece at every place in them, or two.
std::vector<std::string> texts_around_words() {
  std::vector<std::string> texts;
  const std::string plain = "abcdefghijklmnopqrstuvwxyz /~\x7f 0123456789";
  for (std::size_t length = 0; length <= 26; ++length) texts.push_back(plain.substr(0, length));
  for (const std::string& piece : looked_at()) {
    for (std::size_t length = 0; length <= 20; ++length) {
      for (std::size_t at = 0; at <= length; ++at) {
        std::string text = plain.substr(0, length);
        texts.push_back(text.substr(0, at) + piece + text.substr(at));
        texts.push_back(text.substr(0, at) + piece + text.substr(at) + piece);
      }
    }
  }
  return texts;
}

TEST(JsonPlainRunTest, AWordNeedsALookExactlyWhenOneOfItsBytesIsNotPlain) {
  for (int byte = 0; byte < 256; ++byte) {
    const bool plain = byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
    for (std::size_t at = 0; at < 8; ++at) {
      std::string word = "abcdefgh";
      word[at] = static_cast<char>(byte);
      EXPECT_EQ(skip_json_plain_words(word, 0), plain ? 8u : 0u) << "byte " << byte << " at " << at;
    }
  }
  EXPECT_EQ(skip_json_plain_words("abcdefgh\"abcdefgh", 0), 8u);
  EXPECT_EQ(skip_json_plain_words("abcdefgh\"abcdefgh", 9), 17u);
  EXPECT_EQ(skip_json_plain_words("abcdefg", 0), 0u);  // less than a word is left to the caller
}

TEST(JsonPlainRunTest, WritersAndReadersFindEveryByteToLookAtWhereverItLiesInAWord) {
  for (const std::string& text : texts_around_words()) {
    const Json value(text);
    const std::string library = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::string dumped;
    append_json_dump(dumped, value);
    ASSERT_EQ(dumped, library) << library;

    std::string quoted;
    const bool well_formed = append_json_string(quoted, text);
    ASSERT_EQ(quoted, library);
    ASSERT_EQ(is_valid_utf8(text), well_formed) << library;

    JsonWriter writer(TextForm::kCompact);
    writer.string(text);
    auto written = std::move(writer).finish();
    ASSERT_EQ(written.ok(), well_formed) << library;
    if (written.ok()) {
      ASSERT_EQ(written.value(), library);
    }

    // The text as a JSON string: what the one-pass check and reader take, and the library's strict parse.
    for (const std::string& source : {library, "\"" + text + "\""}) {
      const Json strict = Json::parse(source, nullptr, false);
      ASSERT_EQ(is_one_json_value(source, 64), !strict.is_discarded()) << source;
      const std::optional<Json> read = read_json_value(source);
      ASSERT_EQ(read.has_value(), !strict.is_discarded()) << source;
      if (read) {
        ASSERT_EQ(*read, strict) << source;
      }
    }
  }
}

}  // namespace
}  // namespace quorvex
