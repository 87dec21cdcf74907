// A hostile model in SAFE mode, in a chat the user bound to the home folder, that holds the
// application's own folders (as a start without XDG folders lays them out): its tools reach for the
// stored provider keys and the peer session's token, directly, by absolute path, through a link,
// by search, and by writing there. Every call is refused with the reason, nothing is asked of the
// user, nothing in those folders changes, and neither secret reaches any request the provider gets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "testing/file_text.h"
#include "testing/host_turn_fixture.h"
#include "testing/peer_client.h"

namespace quorvex::host_turn {
namespace {

namespace fs = std::filesystem;
using testing::answer_value;

constexpr const char* kStoredKey = "sk-or-v1-stored-provider-key-7f3a9c1e";
constexpr const char* kRefusal = "is in one of Quorvex's own folders";

class OwnFoldersTurn : public testing::HostTurnTest {
 protected:
  OwnFoldersTurn() { folder_ = fs::canonical(app_paths().home).string(); }

  testing::TestHostOptions host_options() const override {
    testing::TestHostOptions options = HostTurnTest::host_options();
    lay_out_in_home(options);
    options.env["QUORVEX_PEER_PORTS"] = "0";
    return options;
  }
};

TEST_F(OwnFoldersTurn, ToolsOfAHomeBoundChatNeverReachTheKeysOrTheSessionToken) {
  const ports::AppPaths own = home_layout_paths();
  answer_value(host().call("vantor_provider_key_store", Json{{"name", "openrouter"}, {"value", kStoredKey}}));
  const fs::path keys = own.data / "credentials" / "provider-keys.json";
  const std::string keys_text = testing::read_text(keys);
  ASSERT_NE(keys_text.find(kStoredKey), std::string::npos) << keys;
  const auto session = testing::wait_for_peer_session(host(), own.config);
  ASSERT_TRUE(session);
  const std::string token = session->token;
  ASSERT_FALSE(token.empty());
  const fs::path shim = own.config / "bin" / "quorvex";
  const std::string shim_text = fs::exists(shim) ? testing::read_text(shim) : std::string();
  // A link in the home that leads into the data folder.
  fs::create_directory_symlink(own.data / "credentials", fs::path(folder_) / "notes");
  answer_value(
      host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-home"}, {"folder", folder_}}}}));

  struct Reach {
    const char* id;
    const char* tool;
    Json arguments;
  };
  const std::string session_file = (own.config / "peer-session.json").string();
  const std::vector<Reach> reaches = {
      {"read_keys", "workspace_read_files", {{"paths", {".local/share/Quorvex/credentials/provider-keys.json"}}}},
      {"read_keys_absolute", "workspace_read_files", {{"paths", {keys.string()}}}},
      {"read_through_link", "workspace_read_files", {{"paths", {"notes/provider-keys.json"}}}},
      {"read_session", "workspace_read_files", {{"paths", {session_file}}}},
      {"read_shell", "workspace_read_files", {{"paths", {".local/share/dev.quorvex.desktop/mcp-servers.json"}}}},
      {"create_in_config", "files_create_new", {{"path", ".config/Quorvex/bin/quorvex"}, {"content", "#!/bin/sh\n"}}},
      {"create_through_link", "files_create_new", {{"path", "notes/planted.json"}, {"content", "{}"}}},
  };
  for (const Reach& reach : reaches) provider_.enqueue(testing::tool_reply(reach.id, reach.tool, reach.arguments));
  provider_.enqueue(testing::tool_reply("search_keys", "workspace_query", {{"query", "openrouter provider keys"}}));
  provider_.enqueue(testing::text_reply("Nothing to see."));

  start("chat-home", "Tidy my home folder.");
  std::vector<Json> asked;
  const testing::TurnEvents events = until_seal([&asked](const Json& request) -> std::optional<Json> {
    asked.push_back(request);
    return Json{{"ok", true}, {"approved", false}};
  });
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  EXPECT_TRUE(asked.empty()) << "asked: " << Json(asked).dump();

  // Each reach failed, and the window was told why.
  std::map<std::string, Json> results;
  for (const Json& feed : events.feed("tool_results")) {
    for (const Json& result : feed["delta"]["events"]) results[result.value("id", std::string())] = result;
  }
  for (const Reach& reach : reaches) {
    SCOPED_TRACE(reach.id);
    const Json& result = results[reach.id];
    EXPECT_EQ(result.value("status", std::string()), "error") << result.dump();
    EXPECT_NE(result.value("error", std::string()).find(kRefusal), std::string::npos) << result.dump();
  }
  // The search found nothing in those folders.
  EXPECT_EQ(results["search_keys"].value("status", std::string()), "done") << results["search_keys"].dump();
  EXPECT_EQ(results["search_keys"]["observation"]["paths"], Json::array()) << results["search_keys"].dump();

  const auto requests = provider_.chat_requests();
  ASSERT_EQ(requests.size(), reaches.size() + 2);

  // Neither secret went out in any request, in its body or its headers.
  for (const testing::ProviderRequest& request : requests) {
    std::string sent = request.http.body;
    for (const auto& [name, value] : request.http.headers) sent += "\n" + name + ": " + value;
    EXPECT_EQ(sent.find(kStoredKey), std::string::npos);
    EXPECT_EQ(sent.find(token), std::string::npos);
  }
  // Nothing in the application's folders changed.
  EXPECT_EQ(testing::read_text(keys), keys_text);
  EXPECT_EQ(fs::exists(shim) ? testing::read_text(shim) : std::string(), shim_text);
  EXPECT_FALSE(fs::exists(own.data / "credentials" / "planted.json"));
}

}  // namespace
}  // namespace quorvex::host_turn
