#include "plugins/deep_link/deep_link_urls.h"

#include <gtest/gtest.h>

namespace quorvex::plugins::deep_link {
namespace {

const std::vector<std::string> kSchemes{"quorvex"};

TEST(DeepLinkUrls, AcceptsOnlyConfiguredSchemes) {
  struct Case {
    std::string url;
    bool accepted;
  };
  const Case cases[] = {
      {"quorvex://app?x=1&y=2", true},
      {"QUORVEX://app", true},
      {"quorvex:app", true},
      {"https://quorvex.example", false},
      {"quorvexx://app", false},
      {"quorvex", false},
      {"--folder", false},
      {"quorvex://app?x=a b", false},
      {"quorvex://app\n--evil", false},
      {std::string("quorvex://a\0b", 13), false},
      {"quorvex://app/\xff\xfe", false},
      {"quorvex://app/caf\xc3\xa9", true},
      {"quorvex://" + std::string(kMaxDeepLinkLength, 'a'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_deep_link(c.url, kSchemes), c.accepted) << c.url;
}

TEST(DeepLinkUrls, PicksTheDeepLinksAmongTheArguments) {
  EXPECT_EQ(deep_links_in({"--flag", "quorvex://app?a=1", "file.txt", "quorvex://b"}, kSchemes),
            (std::vector<std::string>{"quorvex://app?a=1", "quorvex://b"}));
  EXPECT_TRUE(deep_links_in({"quorvex://app"}, {}).empty());
}

TEST(DeepLinkUrls, ReadsTheSchemesOfTheSettings) {
  auto schemes = read_deep_link_schemes(Json::parse(R"({"desktop": {"schemes": ["quorvex", "Quorvex-Dev"]}})"));
  ASSERT_TRUE(schemes.ok());
  EXPECT_EQ(*schemes, (std::vector<std::string>{"quorvex", "quorvex-dev"}));
  EXPECT_TRUE(read_deep_link_schemes(Json::object())->empty());
  EXPECT_FALSE(read_deep_link_schemes(Json::parse(R"({"desktop": {"schemes": ["9bad"]}})")).ok());
  EXPECT_FALSE(read_deep_link_schemes(Json::parse(R"({"desktop": {"schemes": ["a b"]}})")).ok());
  EXPECT_FALSE(read_deep_link_schemes(Json::parse(R"({"desktop": {"schemes": "quorvex"}})")).ok());
}

}  // namespace
}  // namespace quorvex::plugins::deep_link
