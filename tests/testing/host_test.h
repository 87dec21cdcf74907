#pragma once
// The set-up the tests of the headless test host share: a data home of the test's own (the host's
// HOME and its XDG data, cache, configuration and runtime folders in one temporary folder, laid
// out as TempDataHome lays them out), hosts started on it, the folders and stores the host uses,
// and calls with the events they emit.
//
//   class MyHostTest : public quorvex::testing::HostTest {};
//   TEST_F(MyHostTest, Binds) {
//     auto [answer, events] = call_with_events(host(), "vantor_chat_lane_bind", ...);
//     EXPECT_TRUE(std::filesystem::exists(bindings_file()));
//   }

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ports/app_paths.h"
#include "support/json.h"
#include "testing/temp_data_home.h"
#include "testing/test_host_process.h"

namespace quorvex::testing {

class HostTest : public ::testing::Test {
 protected:
  HostTest();
  // The data home (and so the home and the projects) made in `base`, not in the system's temporary folder.
  explicit HostTest(const std::filesystem::path& base);

  // Options for a host on this test's data home; a test may add variables or arguments (a suite
  // whose every host needs them overrides this, calling HostTest::host_options() first).
  virtual TestHostOptions host_options() const;
  // Starts another host (the options from host_options(), maybe changed).
  std::unique_ptr<TestHostProcess> start_host(const TestHostOptions& options) const;
  std::unique_ptr<TestHostProcess> start_host() const { return start_host(host_options()); }
  // The test's host, started on first use.
  TestHostProcess& host();
  // Replaces the test's host (ended, or killed now) by a new one on the same data home, as a restart does.
  virtual TestHostProcess& start_host_again();

  // The data home and the application's folders in it, as the host finds them.
  const std::filesystem::path& root() const { return home_.path(); }
  const ports::AppPaths& app_paths() const { return home_.app_paths(); }

  // Makes the options those of a host whose application folders lie inside its HOME
  // (app_paths().home), as a start without the XDG data, cache and configuration variables finds
  // them: ~/.local/share/Quorvex, ~/.cache/Quorvex, ~/.config/Quorvex and the shell's
  // ~/.local/share/dev.quorvex.desktop.
  static void lay_out_in_home(TestHostOptions& options);
  // Those folders.
  ports::AppPaths home_layout_paths() const;
  // ChatLanes/bindings.json in the data folder.
  std::filesystem::path bindings_file() const;
  // <root>/projects/<name>, created, by its canonical path: chats bind real folders.
  std::string project_folder(const std::string& name) const;

  // The call's answer and the names of the events the host emitted meanwhile, in order.
  static std::pair<std::optional<Json>, std::vector<std::string>> call_with_events(
      TestHostProcess& host, const std::string& command, const Json& args = Json::object());

 private:
  TempDataHome home_;
  std::unique_ptr<TestHostProcess> host_;  // ends before the folders go
};

}  // namespace quorvex::testing
