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

// Addresses whose authority is not a host with a port number: refused as not of the form, however
// the scheme reads, and never taken for this computer.
TEST(GlimmerodServiceAddress, RefusesAuthoritiesThatAreNotAHostAndPort) {
  for (const char* address : {"https://[::1", "https://[::1]x", "https://:443", "http://localhost:abc",
                              "https://glimmerod.test:99999", "http://[127.0.0.1]:9000",
                              "https://glimmerod.test:80:80"}) {
    auto service = glimmerod_service_from(std::string(address));
    ASSERT_FALSE(service.ok()) << address;
    EXPECT_EQ(service.error(),
              std::string("glimmerod.analyze: the analysis service address must be http(s)://host[:port]: ") +
                  address);
    EXPECT_FALSE(url_origin(address).has_value()) << address;
  }
}

struct LoopbackCase {
  const char* authority;
  bool loopback;
};

TEST(GlimmerodServiceAddress, LoopbackAuthorities) {
  const std::vector<LoopbackCase> cases = {
      {"localhost", true},        {"LOCALHOST:9000", true},   {"127.0.0.1", true},
      {"127.255.0.9:1", true},    {"[::1]", true},            {"[::1]:9000", true},
      {"localhost:", true},       {"localhost:abc", false},   {"[::1]:abc", false},
      {"[::1]x", false},          {"[::2]", false},           {"[127.0.0.1]", false},
      {"user@localhost", false},  {"@localhost", false},      {"localhost@evil.test", false},
      {"128.0.0.1", false},       {"127.0.0", false},         {"127.0.0.1.evil.test", false},
      {"0.0.0.0", false},         {"", false},
  };
  for (const LoopbackCase& c : cases) {
    EXPECT_EQ(is_loopback_authority(c.authority), c.loopback) << c.authority;
  }
}

}  // namespace
}  // namespace quorvex::glimmerod
