// The percent-encoding of URL parts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/research/web/url_percent_encoding.h"

namespace quorvex::tools {
namespace {

TEST(PercentEncode, KeepsOnlyTheUnreservedSet) {
  struct Case {
    std::string text, encoded;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"about:blank", "about%3Ablank"},
      {"a b", "a%20b"},
      {"é", "%C3%A9"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"http://x/?q=1&r=2#f", "http%3A%2F%2Fx%2F%3Fq%3D1%26r%3D2%23f"},
      {"+%/", "%2B%25%2F"},
      {std::string("\0\x7f\xff", 3), "%00%7F%FF"},
  };
  for (const Case& c : cases) EXPECT_EQ(percent_encode(c.text), c.encoded) << c.encoded;
}

}  // namespace
}  // namespace quorvex::tools
