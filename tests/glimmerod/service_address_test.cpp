// The analysis service's address: no default, https only except to this
// computer, and the analyze addresses a token may be sent to.

#include "glimmerod/service_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvex::glimmerod {
namespace {

TEST(GlimmerodServiceAddress, NotConfiguredWithoutTheSetting) {
  for (const std::optional<std::string>& setting :
       {std::optional<std::string>(), std::optional<std::string>("  ")}) {
    auto service = glimmerod_service_from(setting);
    ASSERT_FALSE(service.ok());
    EXPECT_EQ(service.error(),
              "glimmerod.analyze: the analysis service is not configured (set QUORVEX_GLIMMEROD_URL).");
  }
}

struct AddressCase {
  const char* address;
  bool accepted;
  const char* error_start = "";
};

TEST(GlimmerodServiceAddress, PlainHttpOnlyToThisComputer) {
  const std::vector<AddressCase> cases = {
      {"https://glimmerod.test", true},
      {"https://glimmerod.test:8443/", true},
      {"HTTPS://glimmerod.test", true},
      {"http://127.0.0.1:9000", true},
      {"http://127.1.2.3", true},
      {"http://localhost:9000/", true},
      {"http://[::1]:9000", true},
      {"http://glimmerod.test", false, "glimmerod.analyze: refused plain-http service address"},
      {"http://10.0.0.5:9000", false, "glimmerod.analyze: refused plain-http service address"},
      {"http://127.0.0.1.evil.test", false, "glimmerod.analyze: refused plain-http service address"},
      {"http://localhost.evil.test", false, "glimmerod.analyze: refused plain-http service address"},
      {"http://0.0.0.0:9000", false, "glimmerod.analyze: refused plain-http service address"},
      {"ftp://glimmerod.test", false, "glimmerod.analyze: the analysis service address must be"},
      {"glimmerod.test", false, "glimmerod.analyze: the analysis service address must be"},
      {"https://user@glimmerod.test", false, "glimmerod.analyze: the analysis service address must be"},
      {"https://glimmerod.test/api", false, "glimmerod.analyze: the analysis service address must be"},
      {"https://", false, "glimmerod.analyze: the analysis service address must be"},
  };
  for (const AddressCase& c : cases) {
    SCOPED_TRACE(c.address);
    auto service = glimmerod_service_from(std::string(c.address));
    ASSERT_EQ(service.ok(), c.accepted) << (service.ok() ? "" : service.error());
    if (!c.accepted) {
      EXPECT_TRUE(service.error().starts_with(c.error_start)) << service.error();
    }
  }
}

TEST(GlimmerodServiceAddress, AnalyzeAddressesMustStayOnTheServiceHost) {
  const auto remote = glimmerod_service_from(std::string("https://glimmerod.test"));
  ASSERT_TRUE(remote.ok());
  EXPECT_EQ(default_analyze_url(*remote), "https://glimmerod.test/vantor/analyze");
  EXPECT_TRUE(check_analyze_url(*remote, default_analyze_url(*remote)).ok());
  EXPECT_TRUE(check_analyze_url(*remote, "https://glimmerod.test/other/analyze?x=1").ok());
  for (const char* url :
       {"https://glimmerod.test.evil/x", "https://glimmerod.test:444/x", "https://glimmerod.test",
        "https://evil.test/https://glimmerod.test/", "ftp://glimmerod.test/x"}) {
    Status checked = check_analyze_url(*remote, url);
    ASSERT_FALSE(checked.ok()) << url;
    EXPECT_EQ(checked.error(),
              std::string("glimmerod.analyze: refused analyze URL (must be glimmerod.test): ") + url);
  }
  Status plain = check_analyze_url(*remote, "http://glimmerod.test/vantor/analyze");
  ASSERT_FALSE(plain.ok());
  EXPECT_TRUE(plain.error().starts_with("glimmerod.analyze: refused plain-http analyze URL"))
      << plain.error();

  const auto local = glimmerod_service_from(std::string("http://127.0.0.1:9000"));
  ASSERT_TRUE(local.ok());
  EXPECT_EQ(default_analyze_url(*local), "http://127.0.0.1:9000/vantor/analyze");
  EXPECT_TRUE(check_analyze_url(*local, "http://127.0.0.1:9000/vantor/analyze").ok());
  EXPECT_FALSE(check_analyze_url(*local, "http://127.0.0.1:9001/vantor/analyze").ok());
}

}  // namespace
}  // namespace quorvex::glimmerod
