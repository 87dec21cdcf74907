// One running instance per data folder, with real processes: test hosts (the
// core as start-up builds it) and the real executable, started on the same
// folders as a running host or on other ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/single_instance.h"
#include "support/json.h"
#include "testing/child_process.h"
#include "testing/folder_snapshot.h"
#include "testing/host_test.h"
#include "testing/peer_client.h"
#include "testing/temp_dir.h"

namespace quorvex::app {
namespace {

namespace fs = std::filesystem;
using testing::answer_value;
using testing::TestHostOptions;
using testing::TestHostProcess;

constexpr std::string_view kDeepLinkEvent = "deep-link://new-url";

Json bind_chat(TestHostProcess& host, const std::string& chat, const std::string& folder) {
  return answer_value(
      host.call("vantor_chat_lane_bind", Json{{"request", {{"chatId", chat}, {"folder", folder}}}}));
}

// The chat ids bound in the host's lanes, with their main 
std::map<std::string, std::string> bindings_of(TestHostProcess& host) {
  std::map<std::string, std::string> bound;
  const Json snapshot = answer_value(host.call("vantor_chat_lane_snapshot"));  // kept alive for the loop
  for (const Json& binding : snapshot["bindings"]) {
    bound[binding["chatId"].get<std::string>()] = binding["main"]["folder"].get<std::string>();
  }
  return bound;
}

// The test's data home and runtime folder, kept across the hosts started on it.
class OneInstancePerDataFolder : public testing::HostTest {
 protected:
  fs::path run() const { return root() / "run"; }
  fs::path data() const { return app_paths().data; }
  TestHostOptions options(std::vector<std::string> args = {}) const {
    TestHostOptions options = host_options();
    options.args = std::move(args);
    return options;
  }
  // The real executable started on these folders, without a display.
  testing::ChildResult run_quorvex(std::vector<std::string> args) const {
    testing::ChildOptions child;
    child.args = std::move(args);
    for (const auto& [key, value] : options().env) child.env[key] = value;
    child.env["DISPLAY"] = std::nullopt;
    child.env["WAYLAND_DISPLAY"] = std::nullopt;
    child.timeout = std::chrono::milliseconds(20'000);
    return testing::run_child(testing::built_program("quorvex"), child);
  }
};

bool real_executable_built() { return fs::exists(testing::built_program("quorvex")); }

TEST_F(OneInstancePerDataFolder, ASecondStartEndsWithoutWritingAndTheFirstKeepsItsBindings) {
  const fs::path project = project_folder("project");

  auto first = std::make_unique<TestHostProcess>(options());
  const Json opened =
      answer_value(first->call("vantor_desk_open_folder", Json{{"request", {{"folder", project.string()}}}}));
  const std::string desk = opened["deskChatId"].get<std::string>();
  bind_chat(*first, "before", project_folder("before"));
  // The first's peer server has published its session: what the first writes at start is written.
  ASSERT_TRUE(testing::wait_for_stderr(*first, "[vantor-peer] listening on ")) << first->stderr_text();
  const auto before = testing::snapshot_folder(root());

  TestHostProcess second(options());
  const auto ended = second.close_and_wait();
  EXPECT_EQ(ended.exit_code, kNotTheInstanceExitCode) << ended.err;
  EXPECT_NE(ended.err.find("Quorvex is already running with the data folder " + data().string()),
            std::string::npos)
      << ended.err;
  EXPECT_TRUE(second.events().empty()) << "it never started: no event";

  if (real_executable_built()) {
    const auto real = run_quorvex({});
    EXPECT_EQ(real.exit_code, kNotTheInstanceExitCode) << real.err;
    EXPECT_NE(real.err.find("Quorvex is already running"), std::string::npos) << real.err;
  }
  EXPECT_EQ(testing::snapshot_changes(before, testing::snapshot_folder(root())), "")
      << "the second start wrote into the folders";

  // The first goes on working; what it binds now is written along with the rest.
  bind_chat(*first, "after", project_folder("after"));
  EXPECT_EQ(first->close_and_wait().exit_code, 0);

  TestHostProcess next(options());
  const auto bound = bindings_of(next);
  EXPECT_EQ(bound.at("before"), project_folder("before"));
  EXPECT_EQ(bound.at("after"), project_folder("after"));
  EXPECT_EQ(bound.at(desk), project.string());
  answer_value(next.call("vantor_desk_open_folder", Json{{"request", {{"folder", project.string()}}}}));
  const Json thread = answer_value(next.call("vantor_desktop_brain_load_thread", Json{{"threadId", desk}}));
  EXPECT_FALSE(thread.is_null());
  EXPECT_EQ(next.close_and_wait().exit_code, 0);
}

TEST_F(OneInstancePerDataFolder, ASecondStartHandsItsLinksToTheFirst) {
  TestHostProcess first(options({"quorvex://start?from=first"}));
  EXPECT_EQ(answer_value(first.call("plugin:deep-link|get_current")),
            Json::array({"quorvex://start?from=first"}));
  bind_chat(first, "kept", project_folder("kept"));
  ASSERT_TRUE(testing::wait_for_stderr(first, "[vantor-peer] listening on ")) << first.stderr_text();
  const auto before = testing::snapshot_folder(root());

  TestHostProcess second(options({"--flag", "quorvex://open?thread=1", "https://not-ours"}));
  const auto handed = second.close_and_wait();
  EXPECT_EQ(handed.exit_code, 0) << handed.err;
  auto event = first.next_event(std::string(kDeepLinkEvent));
  ASSERT_TRUE(event.has_value()) << first.stderr_text();
  EXPECT_EQ((*event)["payload"], Json::array({"quorvex://open?thread=1"}));
  EXPECT_TRUE((*event)["target"].is_null()) << "every window hears it";

  if (real_executable_built()) {
    const auto real = run_quorvex({"quorvex://open?thread=2"});
    EXPECT_EQ(real.exit_code, 0) << real.err;
    auto real_event = first.next_event(std::string(kDeepLinkEvent));
    ASSERT_TRUE(real_event.has_value()) << first.stderr_text();
    EXPECT_EQ((*real_event)["payload"], Json::array({"quorvex://open?thread=2"}));
  }
  EXPECT_EQ(testing::snapshot_changes(before, testing::snapshot_folder(root())), "");
  EXPECT_EQ(bindings_of(first).at("kept"), project_folder("kept"));
  EXPECT_EQ(first.close_and_wait().exit_code, 0);
}

TEST_F(OneInstancePerDataFolder, AnInstanceKilledOutrightLeavesNothingThatBlocksTheNext) {
  {
    TestHostProcess first(options());
    bind_chat(first, "survivor", project_folder("survivor"));
    first.kill_and_wait();
  }
  const fs::path socket = deep_link_socket_for(data(), run());
  EXPECT_TRUE(fs::exists(socket)) << "the killed instance left its socket";
  EXPECT_TRUE(fs::exists(data() / "instance.lock"));

  TestHostProcess next(options());
  EXPECT_EQ(bindings_of(next).at("survivor"), project_folder("survivor"));
  // It listens at the place of the stale socket: a later start's link reaches it.
  TestHostProcess linking(options({"quorvex://after-crash"}));
  EXPECT_EQ(linking.close_and_wait().exit_code, 0);
  auto event = next.next_event(std::string(kDeepLinkEvent));
  ASSERT_TRUE(event.has_value()) << next.stderr_text();
  EXPECT_EQ((*event)["payload"], Json::array({"quorvex://after-crash"}));
  EXPECT_EQ(next.close_and_wait().exit_code, 0);
}

TEST_F(OneInstancePerDataFolder, InstancesOfDifferentDataFoldersRunSideBySide) {
  // Two HOMEs, one runtime folder: as tests running side by side may have.
  testing::TempDir other;
  const fs::path other_home = other.path() / "home";
  fs::create_directories(other_home);
  TestHostOptions b_options = testing::options_for_home(other_home, run());

  TestHostProcess host_a(options());
  TestHostProcess host_b(b_options);
  bind_chat(host_a, "in-a", project_folder("a"));
  bind_chat(host_b, "in-b", project_folder("b"));

  TestHostOptions to_b = b_options;
  to_b.args = {"quorvex://for-b"};
  TestHostProcess link_b(to_b);
  EXPECT_EQ(link_b.close_and_wait().exit_code, 0);
  TestHostProcess link_a(options({"quorvex://for-a"}));
  EXPECT_EQ(link_a.close_and_wait().exit_code, 0);

  auto event_b = host_b.next_event(std::string(kDeepLinkEvent));
  auto event_a = host_a.next_event(std::string(kDeepLinkEvent));
  ASSERT_TRUE(event_a.has_value() && event_b.has_value());
  EXPECT_EQ((*event_a)["payload"], Json::array({"quorvex://for-a"}));
  EXPECT_EQ((*event_b)["payload"], Json::array({"quorvex://for-b"}));

  const auto bound_a = bindings_of(host_a);
  const auto bound_b = bindings_of(host_b);
  EXPECT_TRUE(bound_a.contains("in-a") && !bound_a.contains("in-b"));
  EXPECT_TRUE(bound_b.contains("in-b") && !bound_b.contains("in-a"));
  EXPECT_EQ(host_a.close_and_wait().exit_code, 0);
  EXPECT_EQ(host_b.close_and_wait().exit_code, 0);
  for (const TestHostProcess* host : {&host_a, &host_b}) {
    std::size_t links = 0;
    for (const Json& event : host->events()) links += event["event"] == kDeepLinkEvent ? 1 : 0;
    EXPECT_EQ(links, 1u) << "each instance heard only its own link";
  }
}

}  // namespace
}  // namespace quorvex::app
