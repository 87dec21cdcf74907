#include "records/stored/provider_preference.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex::records::stored {
namespace {

TEST(ProviderPreference, ReadsEitherBrowserInEveryForm) {
  struct Case {
    const char* text;
    AgentBrowserChoice choice;
  } cases[] = {
      {R"({"provider":"chrome-beta"})", AgentBrowserChoice::kChromeBeta},
      {"{\n  \"provider\": \"chrome-beta\"\n}\n", AgentBrowserChoice::kChromeBeta},
      {R"({"provider":"opera","since":3})", AgentBrowserChoice::kOpera},
      {R"({"provider":{"opera":null}})", AgentBrowserChoice::kOpera},
      {R"(["opera"])", AgentBrowserChoice::kOpera},
  };
  for (const auto& c : cases) {
    auto preference = read_provider_preference(c.text);
    ASSERT_TRUE(preference.ok()) << c.text << ": " << preference.error();
    EXPECT_EQ(preference->provider, c.choice) << c.text;
  }
}

TEST(ProviderPreference, ErrorTexts) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"provider":"chrome"})", "unknown variant `chrome`, expected `opera` or `chrome-beta` at line 1 column 20"},
      {R"({"provider":"Opera"})", "unknown variant `Opera`, expected `opera` or `chrome-beta` at line 1 column 19"},
      {"{}", "missing field `provider` at line 1 column 2"},
      {R"({"provider":null})", "expected value at line 1 column 13"},
      {"[]", "invalid length 0, expected struct ProviderPreference with 1 element at line 1 column 2"},
      {R"({"provider":"opera"},)", "trailing characters at line 1 column 21"},
  };
  for (const auto& c : cases) {
    auto preference = read_provider_preference(c.text);
    EXPECT_EQ(preference.ok() ? "<ok>" : preference.error(), c.error) << c.text;
  }
}

TEST(ProviderPreference, WritesThePrettyFileForm) {
  EXPECT_EQ(write_provider_preference({AgentBrowserChoice::kChromeBeta}).value(),
            "{\n  \"provider\": \"chrome-beta\"\n}");
}

}  // namespace
}  // namespace quorvex::records::stored
