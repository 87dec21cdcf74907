// Which service addresses may carry a report, and the report's address on them.
#include "analytics/report_post.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvex::analytics {
namespace {

TEST(ReportAddress, TakesHttpsAndHttpToThisComputerOnly) {
  struct Case {
    std::optional<std::string> setting;
    std::optional<std::string> address;  // none: nothing is sent
  };
  const Case allowed[] = {
      {std::nullopt, std::nullopt},
      {"   ", std::nullopt},
      {" https://stats.example.test ", "https://stats.example.test/api/analytics/event"},
      {"https://stats.example.test:8443/", "https://stats.example.test:8443/api/analytics/event"},
      {"http://127.0.0.1:9", "http://127.0.0.1:9/api/analytics/event"},
      {"http://localhost:9/", "http://localhost:9/api/analytics/event"},
      {"http://[::1]:9", "http://[::1]:9/api/analytics/event"},
  };
  for (const Case& c : allowed) {
    Result<std::optional<std::string>> address = report_address(c.setting, "/api/analytics/event");
    ASSERT_TRUE(address.ok()) << c.setting.value_or("<unset>") << ": " << address.error();
    EXPECT_EQ(*address, c.address) << c.setting.value_or("<unset>");
  }
  const char* refused[] = {
      "http://stats.example.test",     // plain http off this computer
      "http://127.0.0.1.example.test",  // a name that only starts like a loopback address
      "ftp://stats.example.test",
      "https://user@stats.example.test",
      "https://stats.example.test/elsewhere",
      "stats.example.test",
  };
  for (const char* setting : refused) {
    Result<std::optional<std::string>> address = report_address(std::string(setting), "/api/analytics/event");
    ASSERT_FALSE(address.ok()) << setting;
    EXPECT_NE(address.error().find(setting), std::string::npos) << address.error();
  }
}

TEST(FirstCharacters, CountsCharactersNotBytes) {
  EXPECT_EQ(first_characters("abc", 2), "ab");
  EXPECT_EQ(first_characters("abc", 5), "abc");
  EXPECT_EQ(first_characters("\xc3\xa9\xc3\xa9\xc3\xa9", 2), "\xc3\xa9\xc3\xa9");
  EXPECT_EQ(first_characters("\xff\xfe" "abc", 3), "\xff\xfe" "a");
}

}  // namespace
}  // namespace quorvex::analytics
