// Minting the access token of an analysis against a token service on 127.0.0.1.

#include "glimmerod/token_mint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/local_http_server.h"

namespace quorvex::glimmerod {
namespace {
using quorvex::testing::HttpResponseWriter;
using quorvex::testing::RecordedRequest;

struct MintCase {
  const char* name;
  int status;
  std::string body;
  std::string error;  // empty: the mint succeeds
};

TEST(GlimmerodTokenMint, ReadsTheTokenAndAnalyzeAddressOrWordsTheFailure) {
  quorvex::testing::LocalHttpServer server;
  const std::vector<MintCase> cases = {
      {"minted", 200, R"({"token":" t-1 ","analyzeUrl":"https://g.test/vantor/analyze "})", ""},
      {"error member", 403, R"({"error":"Sign in again."})", "glimmerod.analyze: Sign in again."},
      {"no error member", 500, "oops", "glimmerod.analyze: Unable to mint Glimmerod token."},
      {"incomplete", 200, R"({"token":"t-1","analyzeUrl":"  "})",
       "glimmerod.analyze: Glimmerod token response is incomplete."},
      {"not JSON", 200, "<html>", "glimmerod.analyze: Glimmerod token response is incomplete."},
  };
  for (const MintCase& c : cases) {
    SCOPED_TRACE(c.name);
    server.route("POST", "/glimmerod/token", [&c](const RecordedRequest&, HttpResponseWriter& out) {
      out.respond(c.status, c.body, "application/json");
    });
    auto minted = mint_glimmerod_token({server.base_url() + "//", std::string(" id-9 "), std::nullopt});
    if (c.error.empty()) {
      ASSERT_TRUE(minted.ok()) << minted.error();
      EXPECT_EQ(minted->token, "t-1");
      EXPECT_EQ(minted->analyze_url, "https://g.test/vantor/analyze");
    } else {
      ASSERT_FALSE(minted.ok());
      EXPECT_EQ(minted.error(), c.error);
    }
  }
  const RecordedRequest first = server.requests().front();
  EXPECT_EQ(first.target, "/glimmerod/token");
  EXPECT_EQ(first.header("Authorization"), "Bearer id-9");
  EXPECT_EQ(first.header("Content-Type"), "application/json");
  EXPECT_EQ(first.body, "{}");
}

TEST(GlimmerodTokenMint, RefusesMissingAndPlainHttpAddressesWithoutSending) {
  auto missing = mint_glimmerod_token({"  ", std::nullopt, std::nullopt});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "glimmerod.analyze: token client: the token service address is not configured");
  auto plain = mint_glimmerod_token({"http://api.glimmerod.example", std::string("id"), std::nullopt});
  ASSERT_FALSE(plain.ok());
  EXPECT_TRUE(plain.error().starts_with("glimmerod.analyze: token client: refused token service address"))
      << plain.error();
  auto unreachable =
      mint_glimmerod_token({"http://127.0.0.1:" + std::to_string(quorvex::testing::unused_local_port()),
                            std::nullopt, std::nullopt});
  ASSERT_FALSE(unreachable.ok());
  EXPECT_TRUE(unreachable.error().starts_with("glimmerod.analyze: mint token failed: "))
      << unreachable.error();
}

}  // namespace
}  // namespace quorvex::glimmerod
