#include "records/object_text.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quorvex::records {
namespace {

std::string nested(std::size_t levels) {
  std::string text;
  for (std::size_t i = 0; i < levels; ++i) text += R"({"a":)";
  text += "1";
  text.append(levels, '}');
  return text;
}

// Spans "id", reads every other member.
struct Read {
  std::optional<ObjectTextError> error;
  std::string id;
  std::map<std::string, Json> members;
};

Read read(const std::string& text) {
  Read out;
  out.error = read_object_text(text, [&](const std::string& key, TextDeserializer& value) {
    if (key == "id") return span_value(value, text, out.id);
    return value.any(out.members[key]);
  });
  return out;
}

TEST(ObjectText, SpansAndReadsMembers) {
  const Read ok = read(R"(  { "id" :  1.50 , "args": {"a": [1, 2]}, "id2": "x" } )");
  ASSERT_FALSE(ok.error) << ok.error->text;
  EXPECT_EQ(ok.id, "1.50");
  EXPECT_EQ(ok.members.at("args"), Json::parse(R"({"a":[1,2]})"));
  EXPECT_EQ(ok.members.at("id2"), "x");

  // Spanned values are only checked for form: any number, any depth.
  for (const std::string& id : {std::string("1e400"), std::string("-0"), std::string("123456789012345678901234567890"),
                               std::string(R"("t\u0065xt")"), std::string(R"({"a":1})"), std::string("[1,2]"),
                               "[" + nested(1000) + "]"}) {
    const Read spanned = read(R"({"id":)" + id + "}");
    ASSERT_FALSE(spanned.error) << id.substr(0, 40) << ": " << spanned.error->text;
    EXPECT_EQ(spanned.id, id);
  }
  // A repeated key comes again.
  EXPECT_EQ(read(R"({"id":1,"id":"two"})").id, R"("two")");
}

TEST(ObjectText, TellsWhyATextIsRefused) {
  const struct {
    std::string text;
    ObjectTextError::Kind kind;
    std::string error;
  } cases[] = {
      {"", ObjectTextError::Kind::not_json, "EOF while parsing a value at line 1 column 0"},
      {R"({"id":1)", ObjectTextError::Kind::not_json, "EOF while parsing an object at line 1 column 7"},
      {R"({"id":1} x)", ObjectTextError::Kind::not_json, "trailing characters at line 1 column 10"},
      {"[1,2]", ObjectTextError::Kind::not_object, ""},
      {R"("text")", ObjectTextError::Kind::not_object, ""},
      // Deeper than a record may nest: refused when read, at the place the limit was crossed.
      {R"({"args":)" + nested(60'000) + "}", ObjectTextError::Kind::member,
       "recursion limit exceeded at line 1 column 639"},
      {R"({"args":1e400})", ObjectTextError::Kind::member, "number out of range at line 1 column 13"},
  };
  for (const auto& c : cases) {
    const Read refused = read(c.text);
    ASSERT_TRUE(refused.error) << c.text.substr(0, 40);
    EXPECT_EQ(refused.error->kind, c.kind) << c.text.substr(0, 40);
    EXPECT_EQ(refused.error->text, c.error) << c.text.substr(0, 40);
  }
}

}  // namespace
}  // namespace quorvex::records
