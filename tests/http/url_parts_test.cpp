// Splitting http(s) addresses into scheme, userinfo, host, port and path.

#include "http/url_parts.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvex::http {
namespace {

struct SplitCase {
  const char* url;
  const char* scheme;
  const char* userinfo;
  const char* host;
  const char* port;
  const char* path;
};

TEST(HttpUrlParts, SplitsSchemeAuthorityAndPath) {
  const std::vector<SplitCase> cases = {
      {"https://api.test/v1/chat", "https", "", "api.test", "", "/v1/chat"},
      {"HTTPS://API.Test:8443/V1", "https", "", "api.test", "8443", "/V1"},
      {"http://api.test", "http", "", "api.test", "", ""},
      {"http://api.test:80", "http", "", "api.test", "80", ""},
      {"http://api.test?q=1", "http", "", "api.test", "", "?q=1"},
      {"http://api.test#top", "http", "", "api.test", "", "#top"},
      {"http://api.test/?next=http://localhost/", "http", "", "api.test", "", "/?next=http://localhost/"},
      {"http://[::1]:8000/v1", "http", "", "::1", "8000", "/v1"},
      {"http://[::1]/v1", "http", "", "::1", "", "/v1"},
      {"http://[FE80::1%25eth0]", "http", "", "fe80::1%25eth0", "", ""},
      {"http://user:pw@127.0.0.1:11434/v1", "http", "user:pw", "127.0.0.1", "11434", "/v1"},
      {"http://user@[::1]:9/", "http", "user", "::1", "9", "/"},
      {"http://localhost.example.com@evil.test/", "http", "localhost.example.com", "evil.test", "", "/"},
      {"http://host:/x", "http", "", "host", "", "/x"},
      {"http://host:65535", "http", "", "host", "65535", ""},
      {"svn+ssh://host/repo", "svn+ssh", "", "host", "", "/repo"},
      {"https://", "https", "", "", "", ""},
      {"https://:443/x", "https", "", "", "443", "/x"},
      // no scheme: the text starts with the authority
      {"LOCALHOST:1234", "", "", "localhost", "1234", ""},
      {"localhost", "", "", "localhost", "", ""},
      {"example.test/v1", "", "", "example.test", "", "/v1"},
      {"", "", "", "", "", ""},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.url);
    const auto parts = split_url(c.url);
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->scheme, c.scheme);
    EXPECT_EQ(parts->userinfo, c.userinfo);
    EXPECT_EQ(parts->host, c.host);
    EXPECT_EQ(parts->port, c.port);
    EXPECT_EQ(parts->path, c.path);
  }
}

TEST(HttpUrlParts, KeepsTheAuthorityAsWritten) {
  const auto parts = split_url("HTTP://User@Glimmerod.Test:9000/x");
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->authority, "User@Glimmerod.Test:9000");
  EXPECT_EQ(parts->userinfo, "User");
  EXPECT_EQ(parts->host, "glimmerod.test");
}

TEST(HttpUrlParts, RefusesGarbage) {
  for (const char* url : {
           "://host",                   // no scheme before "://"
           "1http://host",              // a scheme starts with a letter
           "ht tp://host",              // a blank in the scheme
           "api.test/x?u=http://localhost",  // the first "://" does not follow a scheme
           "http://a@b@evil.test/",     // two "@"
           "http://[::1",               // unclosed bracket
           "http://[::1]x/",            // something other than ":port" after the bracket
           "http://[127.0.0.1]/",       // a bracketed host is an IPv6 address
           "http://host]:80/",          // a bracket outside an IPv6 address
           "http://host:abc/",          // a port that is not a number
           "http://host:65536/",        // a port over 65535
           "http://host:123456/",       // a port of six digits
           "http://host:80:80/",        // two ports
           "http://::1/",               // an IPv6 address without brackets
           "http://local host/",        // a blank
           "http://host\t/",            // a control character
           "http://localhost\\@evil.test/",  // a backslash
       }) {
    EXPECT_FALSE(split_url(url).has_value()) << url;
  }
}

TEST(HttpUrlParts, SplitsAnAuthorityAlone) {
  const auto parts = split_authority("[::1]:9000");
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->authority, "[::1]:9000");
  EXPECT_EQ(parts->host, "::1");
  EXPECT_EQ(parts->port, "9000");
  EXPECT_EQ(parts->scheme, "");
  EXPECT_EQ(parts->path, "");
  // An authority ends before the path, the query and the fragment.
  for (const char* garbage : {"host/path", "host?q", "host#f", "user@host@x"}) {
    EXPECT_FALSE(split_authority(garbage).has_value()) << garbage;
  }
}

}  // namespace
}  // namespace quorvex::http
