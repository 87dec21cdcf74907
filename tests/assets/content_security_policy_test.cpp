// The policy the pages are served with, built from given hashes.
#include "assets/content_security_policy.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace quorvex::assets {
namespace {

// The sources of one directive ("script-src" -> "'self' 'sha256-...'"), "" when absent.
std::string directive(const std::string& policy, std::string_view name) {
  const std::string key = std::string(name) + " ";
  std::size_t at = 0;
  while ((at = policy.find(key, at)) != std::string::npos) {
    if (at == 0 || policy[at - 2] == ';') {
      const std::size_t end = policy.find(';', at);
      return policy.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
    }
    at += key.size();
  }
  return "";
}

const std::vector<std::string_view> kFiles{"'sha256-FILE1'", "'sha256-FILE2'"};
const std::vector<std::string_view> kScripts{"'sha256-BOOT1'", "'sha256-BOOT2'"};
const std::vector<std::string_view> kStyles{"'sha256-STYLE'"};

TEST(ContentSecurityPolicy, EachDirectiveAllowsWhatTheAppUsesAndNothingElse) {
  const std::string policy = content_security_policy({kFiles, kScripts, kStyles});
  struct Case {
    std::string_view directive;
    std::string_view sources;
  };
  const std::vector<Case> cases = {
      {"default-src", "'self'"},
      {"script-src", "'self' 'wasm-unsafe-eval' 'sha256-BOOT1' 'sha256-BOOT2' 'sha256-FILE1' 'sha256-FILE2'"},
      {"style-src", "'self' 'sha256-STYLE'"},
      {"img-src", "'self' data: blob: quorvex-asset:"},
      {"media-src", "'self' data: blob: quorvex-asset:"},
      {"font-src", "'self' data:"},
      {"connect-src",
       "'self' https: http://127.0.0.1:* http://localhost:* http://[::1]:* ws://127.0.0.1:* ws://localhost:* "
       "ws://[::1]:*"},
      {"worker-src", "'self' blob:"},
      {"frame-src", "'self' blob: quorvex-asset:"},
      {"object-src", "'none'"},
      {"base-uri", "'self'"},
      {"form-action", "'self'"},
  };
  for (const Case& c : cases) EXPECT_EQ(directive(policy, c.directive), c.sources) << c.directive;
  EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos);
  EXPECT_EQ(policy.find("'unsafe-eval'"), std::string::npos);
  // Plain http only to this computer.
  EXPECT_EQ(policy.find(" http: "), std::string::npos);
  EXPECT_EQ(policy.find(" http:;"), std::string::npos);
}

TEST(ContentSecurityPolicy, WithoutHashesOnlyTheAppsOwnFilesRun) {
  const std::string policy = content_security_policy({});
  EXPECT_EQ(directive(policy, "script-src"), "'self' 'wasm-unsafe-eval'");
  EXPECT_EQ(directive(policy, "style-src"), "'self'");
}

}  // namespace
}  // namespace quorvex::assets
