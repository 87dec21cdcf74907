#include <gtest/gtest.h>

#include "cli/peer_readiness.h"
#include "cli/peer_request.h"

namespace quorvex::cli {
namespace {

TEST(PeerReadinessAnswer, NeedsASuccessAndAReadyFlag) {
  const struct {
    int status;
    const char* body;
    PeerReadiness expected;
  } cases[] = {
      {200, R"({"ok":true,"peerReady":true,"providerReady":true})", PeerReadiness::ready},
      {200, R"({"ok":true,"peerReady":true,"providerReady":false})", PeerReadiness::peer_only},
      {204, R"({"peerReady":true})", PeerReadiness::peer_only},
      {200, R"({"ok":true,"providerReady":true})", PeerReadiness::ready},
      {200, R"({"ok":false,"peerReady":false,"providerReady":true})", PeerReadiness::unreachable},
      {200, R"({"ok":"yes","providerReady":true})", PeerReadiness::unreachable},
      {503, R"({"ok":true,"peerReady":true,"providerReady":true})", PeerReadiness::unreachable},
      {401, R"({"ok":false,"error":"unauthorized"})", PeerReadiness::unreachable},
      {200, "ready", PeerReadiness::unreachable},
      {200, "[true]", PeerReadiness::unreachable},
  };
  for (const auto& c : cases) EXPECT_EQ(readiness_of_answer(c.status, c.body), c.expected) << c.status << c.body;
}

TEST(PeerRequestAnswer, FailsWithTheAnswersErrorOrItsStatus) {
  const struct {
    int status;
    const char* body;
    std::optional<std::string> error;  // none: the answer is taken
  } cases[] = {
      {200, R"({"ok":true,"threadId":"t"})", std::nullopt},
      {200, R"({"threadId":"t"})", std::nullopt},
      {200, R"({"ok":true,"status":"failed"})", std::nullopt},
      {500, R"({"ok":false,"error":"  "})", "Quorvex returned 500 Internal Server Error."},
      {500, R"({"ok":false,"error":" Folder is not open. "})", "Folder is not open."},
      {200, R"({"ok":false,"error":"No model is connected."})", "No model is connected."},
      {200, R"({"ok":false})", "Quorvex returned 200 OK."},
      {404, R"({"ok":true})", "Quorvex returned 404 Not Found."},
      {502, "<html>Bad gateway</html>", "Quorvex returned a non-JSON body."},
      {200, "", "Quorvex returned a non-JSON body."},
  };
  for (const auto& c : cases) {
    const auto answer = read_peer_answer(c.status, c.body);
    if (c.error) {
      ASSERT_FALSE(answer.ok()) << c.body;
      EXPECT_EQ(answer.error(), *c.error) << c.body;
    } else {
      ASSERT_TRUE(answer.ok()) << c.body << ": " << answer.error();
      EXPECT_EQ(*answer, Json::parse(c.body));
    }
  }
}

TEST(PeerRequestBody, CarriesTheFolderAndThePromptAsText) {
  EXPECT_EQ(Json::parse(peer_request_body("/home/ana/shop", "Fix the \"cart\"")),
            (Json{{"folder", "/home/ana/shop"}, {"prompt", "Fix the \"cart\""}}));
  EXPECT_EQ(Json::parse(peer_request_body("/home/ana/caf\xe9", "hi \xff")),
            (Json{{"folder", "/home/ana/caf\uFFFD"}, {"prompt", "hi \uFFFD"}}));
  EXPECT_EQ(peer_request_path(CliMode::Handle), "/v1/handle");
  EXPECT_EQ(peer_request_path(CliMode::Oneshot), "/v1/oneshot");
}

}  // namespace
}  // namespace quorvex::cli
