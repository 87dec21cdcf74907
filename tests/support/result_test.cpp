// Result's error side: the message the window shows and the kind callers act on.

#include "support/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quorvex {
namespace {

Result<int> failing(ErrorKind kind) { return Err("the store said no", kind); }

// A typical layer in between: passes the error on, as it is or with its own words before it.
Result<std::string> passed_on(ErrorKind kind) {
  auto inner = failing(kind);
  if (!inner.ok()) return Err(inner);
  return std::to_string(*inner);
}
Status prefixed_on(ErrorKind kind) {
  auto inner = passed_on(kind);
  if (!inner.ok()) return Err("could not read: " + inner.error(), inner.error_kind());
  return {};
}

TEST(Result, AnErrorWithoutAKindIsOther) {
  Result<int> plain = Err("plain");
  EXPECT_EQ(plain.error(), "plain");
  EXPECT_EQ(plain.error_kind(), ErrorKind::kOther);
  Status status = Err(std::string("plain status"));
  EXPECT_EQ(status.error(), "plain status");
  EXPECT_EQ(status.error_kind(), ErrorKind::kOther);
}

TEST(Result, KindSurvivesBeingPassedOnAcrossTypes) {
  for (ErrorKind kind :
       {ErrorKind::kOther, ErrorKind::kNotFound, ErrorKind::kAlreadyExists, ErrorKind::kStoreDamaged}) {
    SCOPED_TRACE(static_cast<int>(kind));
    auto passed = passed_on(kind);
    ASSERT_FALSE(passed.ok());
    EXPECT_EQ(passed.error(), "the store said no");
    EXPECT_EQ(passed.error_kind(), kind);

    Status prefixed = prefixed_on(kind);
    ASSERT_FALSE(prefixed.ok());
    EXPECT_EQ(prefixed.error(), "could not read: the store said no");
    EXPECT_EQ(prefixed.error_kind(), kind);

    // Back from a Status into a valued result.
    Result<std::unique_ptr<int>> moved_only = Err(prefixed);
    EXPECT_EQ(moved_only.error(), prefixed.error());
    EXPECT_EQ(moved_only.error_kind(), kind);
  }
}

TEST(Result, CopiesAndMovesKeepMessageAndKind) {
  Result<std::string> original = Err("missing", ErrorKind::kNotFound);
  Result<std::string> copy = original;
  Result<std::string> moved = std::move(copy);
  EXPECT_EQ(moved.error(), "missing");
  EXPECT_EQ(moved.error_kind(), ErrorKind::kNotFound);
  EXPECT_EQ(original.error(), "missing");

  Status status = Err("damaged", ErrorKind::kStoreDamaged);
  Status assigned;
  assigned = status;
  EXPECT_EQ(assigned.error(), "damaged");
  EXPECT_EQ(assigned.error_kind(), ErrorKind::kStoreDamaged);
  assigned = Status();
  EXPECT_TRUE(assigned.ok());
}

TEST(Result, ValueSideIsUnchanged) {
  Result<std::string> value = std::string("text");
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(*value, "text");
  EXPECT_EQ(Result<int>(Err("x")).value_or(7), 7);
}

}  // namespace
}  // namespace quorvex
