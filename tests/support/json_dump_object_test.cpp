// An object written member by member is byte for byte the library's compact dump of the Json object holding
// the same members: texts with escapes, non-ASCII text and ill-formed UTF-8 (written as U+FFFD, and told),
// numbers of every kind, nested objects and arrays written in place or given as values.
#include "support/json_dump_object.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/json_dump.h"

namespace quorvex {
namespace {

// Writes the members of `object` (a Json object: its members in byte order) through the writer, nesting
// objects and arrays in place, and texts as texts.
void write_members(JsonDumpObject& out, const Json& object);

void write_elements(JsonDumpArray& out, const Json& array) {
  for (const Json& element : array) {
    if (element.is_object()) {
      JsonDumpObject nested = out.object();
      write_members(nested, element);
    } else {
      out.value(element);
    }
  }
  out.close();
}

void write_members(JsonDumpObject& out, const Json& object) {
  for (const auto& [key, member] : object.items()) {
    if (member.is_string()) {
      out.text(key, member.get_ref<const std::string&>());
    } else if (member.is_object()) {
      JsonDumpObject nested = out.object(key);
      write_members(nested, member);
    } else if (member.is_array() && member.size() % 2 == 0) {
      JsonDumpArray nested = out.array(key);
      write_elements(nested, member);
    } else {
      out.value(key, member);  // an odd array as a whole value
    }
  }
  out.close();
}

TEST(JsonDumpObject, WritesTheLibrarysCompactDumpOfTheSameObject) {
  const std::string ill_formed = std::string("half \xC3") + " and \xED\xA0\x80 surrogate";
  struct Case {
    const char* name;
    Json value;
    bool well_formed;
  };
  const std::vector<Case> cases = {
      {"empty", Json::object(), true},
      {"scalars",
       Json{{"a", 1},
            {"b", -7},
            {"c", std::uint64_t(18446744073709551615ull)},
            {"d", 0.25},
            {"e", 2.0},
            {"f", 1e-7},
            {"g", true},
            {"h", nullptr}},
       true},
      {"texts",
       Json{{"quote", "say \"hi\"\\"}, {"controls", std::string("\b\f\n\r\t\x01\x1f\x7f", 8)},
            {"wide", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"}, {"empty", ""}},
       true},
      {"nested",
       Json{{"messages", Json::array({Json{{"role", "user"}, {"content", "x"}}, Json{{"role", "system"}}})},
            {"odd", Json::array({1, "two", Json{{"k", Json::array()}}})},
            {"usage", Json{{"cost", 0.1}, {"totalTokens", 3}}},
            {"wakes", Json::array()}},
       true},
      {"an ill-formed text", Json{{"text", ill_formed}}, false},
      {"an ill-formed text inside a value", Json{{"odd", Json::array({ill_formed})}}, false},
      {"an ill-formed key", Json{{std::string("k\xFF"), 1}}, false},
  };
  for (const Case& c : cases) {
    std::string text = "prefix ";
    JsonDumpObject out(text);
    write_members(out, c.value);
    std::string expected = "prefix ";
    append_json_dump(expected, c.value);
    EXPECT_EQ(text, expected) << c.name;
    EXPECT_EQ(text.substr(7), c.value.dump(-1, ' ', false, Json::error_handler_t::replace)) << c.name;
    EXPECT_EQ(out.well_formed(), c.well_formed) << c.name;
    EXPECT_EQ(json_texts_are_utf8(c.value), c.well_formed) << c.name;
  }
}

TEST(JsonDumpObject, TellsAValueWithABinaryMemberIsNotWellFormed) {
  EXPECT_FALSE(json_texts_are_utf8(Json{{"data", Json::binary({1, 2, 3})}}));
  EXPECT_TRUE(json_texts_are_utf8(Json::array({1, "a", nullptr, Json::object()})));
}

}  // namespace
}  // namespace quorvex
