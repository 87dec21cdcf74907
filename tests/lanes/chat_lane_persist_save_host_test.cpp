// The bindings file end to end through the test host: a write that fails reaches the caller, an
// unreadable entry costs only itself, and binds sent at once all land.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lanes/chat_lane_persist.h"
#include "support/json.h"
#include "testing/host_test.h"

namespace quorvex::lanes {
namespace {

namespace fs = std::filesystem;
using testing::answer_error;
using testing::answer_value;
using testing::TestHostProcess;

Json request(const Json& fields) { return Json{{"request", fields}}; }

class ChatLaneSaveHost : public testing::HostTest {
 protected:
  fs::path lanes_folder() const { return app_paths().data / "ChatLanes"; }
  std::unique_ptr<TestHostProcess> start() { return start_host(); }
  std::optional<Json> bind(TestHostProcess& host, const std::string& chat) {
    return host.call("vantor_chat_lane_bind", request({{"chatId", chat}, {"folder", project_folder(chat)}}));
  }
  bool is_bound(TestHostProcess& host, const std::string& chat) {
    return !answer_value(host.call("vantor_chat_lane_binding", request({{"chatId", chat}}))).is_null();
  }
  std::set<std::string> bound_in_file() const {
    std::ifstream in(bindings_file(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    auto lanes = parse_persisted_lanes(text.str());
    EXPECT_TRUE(lanes.ok()) << (lanes.ok() ? "" : lanes.error());
    std::set<std::string> chats;
    if (lanes.ok()) {
      for (const auto& [chat, binding] : lanes->bindings) chats.insert(chat);
    }
    return chats;
  }

  // Makes every write of the bindings file fail until restored. Without root, the ChatLanes
  // folder is made read-only; root writes there anyway, so its place is taken by a plain file.
  void break_writes() {
    if (::geteuid() != 0) {
      fs::permissions(lanes_folder(), fs::perms::owner_read | fs::perms::owner_exec);
      return;
    }
    fs::rename(lanes_folder(), set_aside());
    std::ofstream(lanes_folder()) << "not a folder";
  }
  void restore_writes() {
    if (::geteuid() != 0) {
      fs::permissions(lanes_folder(), fs::perms::owner_all);
      return;
    }
    fs::remove(lanes_folder());
    fs::rename(set_aside(), lanes_folder());
  }
  fs::path set_aside() const { return app_paths().data / "ChatLanes.set-aside"; }
};

TEST_F(ChatLaneSaveHost, AFailedWriteFailsTheCommandAndARestartShowsWhatWasSaved) {
  std::string failure;
  {
    auto host = start();
    ASSERT_TRUE(answer_value(bind(*host, "saved-1")).is_object());
    break_writes();
    failure = answer_error(bind(*host, "unsaved"));
    EXPECT_NE(failure.find("The chat lanes could not be saved"), std::string::npos) << failure;
    // The change stays in effect for the running app; only the file misses it.
    EXPECT_TRUE(is_bound(*host, "unsaved"));
    const auto exit = host->close_and_wait();
    EXPECT_EQ(exit.exit_code, 0);
    EXPECT_NE(exit.err.find("The chat lanes could not be saved"), std::string::npos) << exit.err;
    restore_writes();
  }
  {
    auto host = start();
    EXPECT_TRUE(is_bound(*host, "saved-1"));
    EXPECT_FALSE(is_bound(*host, "unsaved")) << "after: " << failure;

    // A change refused by the file stays in memory, and the next write that succeeds carries it.
    break_writes();
    EXPECT_NE(answer_error(bind(*host, "late")).find("could not be saved"), std::string::npos);
    restore_writes();
    EXPECT_TRUE(answer_value(bind(*host, "saved-2")).is_object());
    EXPECT_EQ(host->close_and_wait().exit_code, 0);
  }
  EXPECT_EQ(bound_in_file(), (std::set<std::string>{"late", "saved-1", "saved-2"}));
  auto host = start();
  for (const char* chat : {"saved-1", "late", "saved-2"}) EXPECT_TRUE(is_bound(*host, chat)) << chat;
}

TEST_F(ChatLaneSaveHost, OneMalformedEntryCostsOnlyItself) {
  const std::string good_a = project_folder("a");
  const std::string good_b = project_folder("b");
  const std::string original =
      R"({"bindings":[{"chatId":"a","main":{"folder":")" + good_a +
      R"(","isWritable":true},"attached":[]},)" + R"({"chatId":"broken","main":"nowhere","attached":[]},)" +
      R"({"chatId":"b","main":{"folder":")" + good_b + R"(","isWritable":false},"attached":[]}]})";
  fs::create_directories(lanes_folder());
  std::ofstream(bindings_file(), std::ios::binary) << original;

  std::string err;
  {
    auto host = start();
    EXPECT_TRUE(is_bound(*host, "a"));
    EXPECT_TRUE(is_bound(*host, "b"));
    EXPECT_FALSE(is_bound(*host, "broken"));
    ASSERT_TRUE(answer_value(bind(*host, "c")).is_object());
    const auto exit = host->close_and_wait();
    EXPECT_EQ(exit.exit_code, 0);
    err = exit.err;
  }
  EXPECT_NE(err.find("has entries that cannot be read (bindings[1]: invalid type"), std::string::npos) << err;
  std::vector<fs::path> copies;
  for (const auto& entry : fs::directory_iterator(lanes_folder())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("bindings.unreadable-", 0) == 0) copies.push_back(entry.path());
  }
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_NE(err.find(copies[0].string()), std::string::npos) << err;
  std::ifstream in(copies[0], std::ios::binary);
  std::ostringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), original);

  // The bind after the start kept the good entries in the file.
  EXPECT_EQ(bound_in_file(), (std::set<std::string>{"a", "b", "c"}));
  auto host = start();
  for (const char* chat : {"a", "b", "c"}) EXPECT_TRUE(is_bound(*host, chat)) << chat;
  EXPECT_EQ(host->close_and_wait().err.find("cannot be read"), std::string::npos);
}

TEST_F(ChatLaneSaveHost, BindsSentAtOnceAllLand) {
  constexpr int kBinds = 200;
  {
    auto host = start();
    std::vector<Json> ids;
    for (int i = 0; i < kBinds; ++i) {
      const std::string chat = "chat-" + std::to_string(i);
      ids.push_back(host->send_call("vantor_chat_lane_bind",
                                    request({{"chatId", chat}, {"folder", project_folder(chat)}})));
    }
    for (int i = 0; i < kBinds; ++i) {
      auto answer = host->next_answer(ids[static_cast<std::size_t>(i)]);
      ASSERT_TRUE(answer) << i;
      EXPECT_EQ((*answer)["ok"], true) << answer->dump();
    }
    EXPECT_EQ(host->close_and_wait().exit_code, 0);
  }
  EXPECT_EQ(bound_in_file().size(), static_cast<std::size_t>(kBinds));
  auto host = start();
  for (int i = 0; i < kBinds; ++i) EXPECT_TRUE(is_bound(*host, "chat-" + std::to_string(i))) << i;
}

}  // namespace
}  // namespace quorvex::lanes
