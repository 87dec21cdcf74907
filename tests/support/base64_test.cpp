#include "support/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex {
namespace {

TEST(Base64, RoundTripsEveryPaddingLength) {
  for (const std::string& text : std::vector<std::string>{"", "f", "fo", "foo", "foob", "fooba", "foobar",
                                                        std::string("\0\xff\x10", 3)}) {
    const std::string encoded = base64_encode(text);
    EXPECT_EQ(encoded.size() % 4, 0u);
    auto decoded = base64_decode(encoded);
    ASSERT_TRUE(decoded) << encoded;
    EXPECT_EQ(*decoded, text);
  }
  EXPECT_EQ(base64_encode("foobar"), "Zm9vYmFy");
  EXPECT_EQ(base64_decode("  Zm9vYg==\n").value_or("?"), "foob");
}

TEST(Base64, RefusesMalformedText) {
  for (const char* text : {"Zm9", "Zm9v!mFy", "Zm=vYmFy", "Zg==Zg==", "Z===", "Zm 9vYmFy", "Zh=="}) {
    EXPECT_FALSE(base64_decode(text)) << text;
  }
}

}  // namespace
}  // namespace quorvex
