// An endpoint URL may carry a user name and password ("http://user:password@host/v1"). They are the
// user's credentials as the key is: the turn's events show the endpoint with them masked, and
// neither they nor the key reach an event, the log or the brain store.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/credential_mask.h"
#include "testing/host_turn_fixture.h"

namespace quorvex::host_turn {
namespace {

namespace fs = std::filesystem;
using testing::answer_value;
using testing::TurnEvents;

constexpr const char* kUser = "turn-user";
constexpr const char* kPassword = "pass-5c1e7a9d0b";

std::string stored_bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

class EndpointCredentials : public testing::HostTurnTest {
 protected:
  void SetUp() override {
    answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-1"}, {"folder", folder_}}}}));
    answer_value(
        host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
  }

  // The provider's address with the user and password written into it.
  std::string endpoint_with_credentials() const {
    const std::string base = provider_.base_url();
    const std::size_t host = base.find("://") + 3;
    return base.substr(0, host) + kUser + ":" + kPassword + "@" + base.substr(host);
  }
};

TEST_F(EndpointCredentials, TheUserAndPasswordAreMaskedInTurnEventsAndKeptOutOfLogsAndStores) {
  provider_.enqueue(testing::text_reply("Done."));
  Json request = start_request("chat-1", "Say done.");
  request["request"]["llm"]["endpoint"] = endpoint_with_credentials();
  start(request);
  const TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  ASSERT_EQ(turn_requests().size(), 1u) << "the turn reached the provider through the endpoint";

  // Every event that carries the settings shows the endpoint masked.
  const std::string masked = mask_url_userinfo(endpoint_with_credentials());
  EXPECT_EQ(masked, "http://" + std::string(kCredentialMask) + "@" + provider_.base_url().substr(7));
  std::size_t with_settings = 0;
  for (const Json& line : events.lines) {
    const Json& payload = line["payload"];
    const Json* llm = nullptr;
    if (payload.contains("llm")) llm = &payload["llm"];
    if (payload.contains("body") && payload["body"].is_object() && payload["body"].contains("llm")) {
      llm = &payload["body"]["llm"];
    }
    if (llm == nullptr) continue;
    ++with_settings;
    EXPECT_EQ((*llm)["endpoint"], masked) << line.dump();
  }
  EXPECT_GT(with_settings, 0u);

  // Nowhere in what left the core, nor in what it keeps.
  const std::vector<std::string> secrets = {kPassword, std::string(kUser) + ":" + kPassword, testing::kTurnKey};
  std::string seen;
  for (const Json& line : host().events()) seen += line.dump() + "\n";
  const testing::TestHostExit exit = host().close_and_wait();
  EXPECT_EQ(exit.exit_code, 0);
  seen += exit.err;
  for (const auto& entry : fs::recursive_directory_iterator(root())) {
    if (!entry.is_regular_file()) continue;
    const fs::path& file = entry.path();
    if (file.string().find("/projects/") != std::string::npos) continue;  // the project's own files
    seen += stored_bytes_of(file);
  }
  for (const std::string& secret : secrets) EXPECT_EQ(seen.find(secret), std::string::npos) << secret;
}

}  // namespace
}  // namespace quorvex::host_turn
