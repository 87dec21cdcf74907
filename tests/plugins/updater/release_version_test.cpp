#include "plugins/updater/release_version.h"

#include <gtest/gtest.h>

namespace quorvex::plugins::updater {
namespace {

int compare(const char* a, const char* b) {
  auto x = parse_release_version(a);
  auto y = parse_release_version(b);
  EXPECT_TRUE(x && y) << a << " / " << b;
  return x && y ? compare_release_versions(*x, *y) : 99;
}

TEST(ReleaseVersion, OrdersBySemanticVersionPrecedence) {
  struct Case {
    const char* older;
    const char* newer;
  };
  const Case cases[] = {
      {"0.4.79", "0.4.80"},          {"0.4.79", "0.5.0"},          {"0.9.99", "1.0.0"},
      {"1.9.3", "1.10.0"},           {"1.0.0-alpha", "1.0.0"},      {"1.0.0-alpha", "1.0.0-alpha.1"},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta"}, {"1.0.0-beta.2", "1.0.0-beta.11"}, {"1.0.0-rc.1", "1.0.0"},
      {"0.4.79", "v0.4.80"},
  };
  for (const auto& c : cases) {
    EXPECT_LT(compare(c.older, c.newer), 0) << c.older << " < " << c.newer;
    EXPECT_GT(compare(c.newer, c.older), 0) << c.newer << " > " << c.older;
  }
  EXPECT_EQ(compare("0.4.79", "v0.4.79"), 0);
  EXPECT_EQ(compare("1.0.0+build.1", "1.0.0+build.2"), 0);  // build metadata does not count
}

TEST(ReleaseVersion, ReadsItsParts) {
  auto v = parse_release_version("v2.10.3-beta.4+sha.5");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 2u);
  EXPECT_EQ(v->minor, 10u);
  EXPECT_EQ(v->patch, 3u);
  EXPECT_EQ(v->pre_release, (std::vector<std::string>{"beta", "4"}));
  EXPECT_EQ(v->build, "sha.5");
}

TEST(ReleaseVersion, RefusesMalformedVersions) {
  for (const char* text : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-a..b", "1.2.3-01",
                           "1.2.3+", " 1.2.3", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(parse_release_version(text)) << text;
  }
}

}  // namespace
}  // namespace quorvex::plugins::updater
