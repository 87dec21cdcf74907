#include "records/whole_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "records/description.h"
#include "records/loose_readers.h"

namespace quorvex::records {
namespace {

struct Counted {
  std::optional<std::int64_t> count;
};

const RecordDescription<Counted>& describe(Tag<Counted>) {
  static const auto description =
      RecordDescription<Counted>("Counted").field("count", &Counted::count, Presence::kDefaulted,
                                                 read_whole_number_or_none);
  return description;
}

TEST(WholeNumber, OnlyWholeNumbersThatFitReadAsNumbers) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    Json value;
    std::optional<std::int64_t> number;
  };
  const Case cases[] = {
      {Json(3), 3},
      {Json(-3), -3},
      {Json(4.0), 4},
      {Json(-0.0), 0},
      {Json(kMax), kMax},
      {Json(kMin), kMin},
      {Json(static_cast<std::uint64_t>(kMax) + 1), std::nullopt},
      {Json(9223372036854775807.0), std::nullopt},
      {Json(-9223372036854775808.0), kMin},
      {Json(3.5), std::nullopt},
      {Json(std::nan("")), std::nullopt},
      {Json(std::numeric_limits<double>::infinity()), std::nullopt},
      {Json("3"), std::nullopt},
      {Json(true), std::nullopt},
      {Json(), std::nullopt},
      {Json::array({1}), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json_whole_number(c.value), c.number) << c.value.dump();
    EXPECT_EQ(read_loose_record<Counted>(Json{{"count", c.value}}).count, c.number) << c.value.dump();
  }
  EXPECT_EQ(read_loose_record<Counted>(Json::object()).count, std::nullopt);
}

}  // namespace
}  // namespace quorvex::records
