// Loose field readers over both forms a record is read from.

#include "records/loose_readers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "records/description.h"

namespace quorvex::records {
namespace {

struct ListMarks {
  bool has_items = false;
  std::string after;
};

const RecordDescription<ListMarks>& describe(Tag<ListMarks>) {
  static const auto description = RecordDescription<ListMarks>("ListMarks")
                                      .field("items", &ListMarks::has_items, Presence::kDefaulted,
                                             read_is_non_empty_list)
                                      .defaulted("after", &ListMarks::after);
  return description;
}

TEST(LooseReaders, NonEmptyListsAreToldWithoutReadingTheirElements) {
  struct Case {
    const char* text;
    bool has_items;
  };
  const Case cases[] = {
      {R"({"items":[1],"after":"x"})", true},
      {R"({"items":[[{"a":[1]}],{"b":2},"c",null],"after":"x"})", true},
      {R"({"items":[],"after":"x"})", false},
      {R"({"items":{"a":[1]},"after":"x"})", false},
      {R"({"items":"[1]","after":"x"})", false},
      {R"({"items":null,"after":"x"})", false},
      {R"({"after":"x"})", false},
  };
  for (const Case& c : cases) {
    Result<ListMarks> from_text = read_from_text<ListMarks>(c.text);
    ASSERT_TRUE(from_text.ok()) << c.text;
    EXPECT_EQ(from_text->has_items, c.has_items) << c.text;
    EXPECT_EQ(from_text->after, "x") << c.text;
    Result<ListMarks> from_value = read_from_value<ListMarks>(parse_json(c.text).value());
    ASSERT_TRUE(from_value.ok()) << c.text;
    EXPECT_EQ(from_value->has_items, c.has_items) << c.text;
    EXPECT_EQ(from_value->after, "x") << c.text;
  }
}

struct Count {
  std::uint64_t count = 0;
};

const RecordDescription<Count>& describe(Tag<Count>) {
  static const auto description = RecordDescription<Count>("Count").field(
      "count", &Count::count, Presence::kDefaulted, read_count_or_zero);
  return description;
}

TEST(LooseReaders, CountsAreWholeNumbersThatAreNotNegative) {
  struct Case {
    const char* text;
    std::uint64_t count;
  };
  const Case cases[] = {
      {R"({"count":3})", 3},
      {R"({"count":18446744073709551615})", 18446744073709551615ULL},
      {R"({"count":0})", 0},
      {R"({"count":-2})", 0},
      {R"({"count":2.5})", 0},
      {R"({"count":"3"})", 0},
      {R"({"count":[3]})", 0},
      {R"({"count":null})", 0},
      {R"({})", 0},
  };
  for (const Case& c : cases) {
    Result<Count> from_text = read_from_text<Count>(c.text);
    ASSERT_TRUE(from_text.ok()) << c.text;
    EXPECT_EQ(from_text->count, c.count) << c.text;
    Result<Count> from_value = read_from_value<Count>(parse_json(c.text).value());
    ASSERT_TRUE(from_value.ok()) << c.text;
    EXPECT_EQ(from_value->count, c.count) << c.text;
  }
}

}  // namespace
}  // namespace quorvex::records
