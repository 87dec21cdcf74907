// The system commands end to end through the test host, with stand-in programs (xdg-open, the
// terminal, an editor) first on PATH that record what they were started with.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/json.h"
#include "system/stub_program.h"
#include "testing/host_test.h"

namespace quorvex::commands {
namespace {

namespace fs = std::filesystem;
using system::await_record;
using system::write_recording_stub;
using testing::answer_error;
using testing::answer_value;
using testing::TestHostOptions;
using testing::TestHostProcess;

class SystemCommandsHost : public testing::HostTest {
 protected:
  SystemCommandsHost() {
    for (const char* name : {"xdg-open", "x-terminal-emulator", "code"}) {
      write_recording_stub(bin(), name, record(name));
    }
    fs::create_directories(folder());
    std::ofstream(folder() / "page.html") << "<p>";
  }
  TestHostOptions host_options() const override {
    const char* path = std::getenv("PATH");
    TestHostOptions options = HostTest::host_options();
    options.env["PATH"] = bin().string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
    options.env["TERMINAL"] = std::nullopt;
    return options;
  }
  fs::path bin() const { return root() / "bin"; }
  fs::path record(const std::string& program) const { return root() / ("record-" + program); }
  fs::path folder() const { return root() / "a \"quoted\" folder"; }
};

TEST_F(SystemCommandsHost, OpensWebAddressesAndRefusesOthers) {
  TestHostProcess& host = this->host();
  EXPECT_EQ(answer_error(host.call("vantor_open_external_url", Json{{"url", "https://example.com/?q=a b"}})),
            "Only http, https and mailto addresses can be opened.");
  EXPECT_EQ(answer_error(host.call("vantor_open_external_url", Json{{"url", "file:///etc/passwd"}})),
            "Only http, https and mailto addresses can be opened.");
  EXPECT_TRUE(answer_value(host.call("vantor_open_external_url", Json{{"url", "https://example.com/?q=1"}}))
                  .is_null());
  auto opened = await_record(record("xdg-open"));
  ASSERT_TRUE(opened);
  EXPECT_NE(opened->find("\n[https://example.com/?q=1]\n"), std::string::npos) << *opened;
  EXPECT_EQ(answer_error(host.call("vantor_open_external_url")),
            "command vantor_open_external_url missing required key url");
}

TEST_F(SystemCommandsHost, SystemOpenNeedsTheFileInsideTheWindowsWorkspace) {
  TestHostProcess& host = this->host();
  EXPECT_EQ(answer_error(
                host.call("vantor_open_path_with_system", Json{{"path", (folder() / "page.html").string()}})),
            "Only files inside an open workspace can be opened with the system's handler.");
  EXPECT_EQ(answer_error(host.call("vantor_open_path_with_system", Json{{"path", "  "}})), "Path is empty.");
  EXPECT_FALSE(fs::exists(record("xdg-open")));
}

TEST_F(SystemCommandsHost, TerminalStartsInTheFoldersOwnName) {
  TestHostProcess& host = this->host();
  EXPECT_TRUE(
      answer_value(host.call("vantor_open_path_in_terminal",
                             Json{{"path", (folder() / "page.html").string()}, {"command", " make \"x\" "}}))
          .is_null());
  auto started = await_record(record("x-terminal-emulator"));
  ASSERT_TRUE(started);
  EXPECT_EQ(started->substr(0, started->find('\n')), folder().string());
  EXPECT_NE(started->find("\n[-e]\n"), std::string::npos) << *started;
  EXPECT_NE(started->find("\n[make \"x\"]\n"), std::string::npos) << *started;
  EXPECT_EQ(
      answer_error(host.call("vantor_open_path_in_terminal", Json{{"path", " "}, {"command", nullptr}})),
      "Path is empty.");
}

// Showing in the file manager and opening in an editor take only what lies in the window's open folder,
// as opening with the system's handler does: not the home, a system folder, nor a link out of it.
TEST_F(SystemCommandsHost, RevealAndEditorOpenOnlyWhatLiesInTheOpenFolder) {
  TestHostProcess& host = this->host();
  fs::create_directories(root() / "elsewhere");
  std::ofstream(root() / "elsewhere" / "secret.txt") << "x";
  fs::create_symlink(root() / "elsewhere", folder() / "out");
  const std::vector<std::string> outside = {root().string(), "/etc", "/etc/passwd",
                                            (root() / "elsewhere" / "secret.txt").string(),
                                            (folder() / "out" / "secret.txt").string(),
                                            (folder() / ".." / "elsewhere").string()};
  // Before any folder is open, and then with the project open in the window.
  for (int opened = 0; opened < 2; ++opened) {
    SCOPED_TRACE(opened);
    if (opened == 1) answer_value(host.call("vantor_desk_open_folder", Json{{"request", {{"folder", folder()}}}}));
    for (const std::string& path : outside) {
      SCOPED_TRACE(path);
      EXPECT_EQ(answer_error(host.call("vantor_reveal_in_file_manager", Json{{"path", path}})),
                "Only files inside an open workspace can be shown in the file manager.");
      EXPECT_EQ(answer_error(host.call("vantor_open_path_in_editor", Json{{"path", path}, {"editorId", nullptr}})),
                "Only files inside an open workspace can be opened in an editor.");
    }
  }
  EXPECT_FALSE(fs::exists(record("xdg-open")));
  EXPECT_FALSE(fs::exists(record("code")));
  EXPECT_TRUE(
      answer_value(host.call("vantor_reveal_in_file_manager", Json{{"path", (folder() / "page.html").string()}}))
          .is_null());
  auto shown = await_record(record("xdg-open"));
  ASSERT_TRUE(shown);
  EXPECT_NE(shown->find("\n[" + fs::canonical(folder()).string() + "]\n"), std::string::npos) << *shown;
}

TEST_F(SystemCommandsHost, EditorsClipboardAndMicrophone) {
  TestHostProcess& host = this->host();
  answer_value(host.call("vantor_desk_open_folder", Json{{"request", {{"folder", folder()}}}}));
  const Json editor = answer_value(host.call("vantor_detect_preferred_editor"));
  EXPECT_EQ(editor.dump(), R"({"appName":"Visual Studio Code","id":"code","label":"VS Code"})");
  const Json started =
      answer_value(host.call("vantor_open_path_in_editor",
                             Json{{"path", (folder() / "page.html").string()}, {"editorId", nullptr}}));
  EXPECT_EQ(started["id"], "code");
  auto opened = await_record(record("code"));
  ASSERT_TRUE(opened);
  EXPECT_NE(opened->find("[" + (folder() / "page.html").string() + "]"), std::string::npos) << *opened;
  EXPECT_EQ(answer_error(host.call("vantor_open_path_in_editor",
                                   Json{{"path", (folder() / "page.html").string()}, {"editorId", "Code"}})),
            "Unknown editor: Code");

  EXPECT_EQ(answer_value(host.call("vantor_clipboard_fs_paths")), (Json{{"paths", Json::array()}}));
  EXPECT_EQ(answer_error(host.call("vantor_open_microphone_settings")),
            "Opening the microphone settings is not supported on this system.");
}

// A bound folder's `bin` leads the app's PATH (a direnv `PATH_add bin`), and the agent left programs
// there under the names of the file manager, the terminal and an editor: the app starts the ones found
// further on, never those.
class SystemCommandsPlantedHost : public SystemCommandsHost {
 protected:
  SystemCommandsPlantedHost() {
    for (const char* name : {"xdg-open", "x-terminal-emulator", "code"}) {
      write_recording_stub(folder() / "bin", name, record(std::string("planted-") + name));
    }
  }
  TestHostOptions host_options() const override {
    TestHostOptions options = SystemCommandsHost::host_options();
    options.env["PATH"] = (folder() / "bin").string() + ":" + *options.env["PATH"];
    return options;
  }
};

TEST_F(SystemCommandsPlantedHost, NoProgramTheAgentLeftInABoundFolderIsStarted) {
  TestHostProcess& host = this->host();
  answer_value(host.call("vantor_desk_open_folder", Json{{"request", {{"folder", folder()}}}}));
  EXPECT_TRUE(answer_value(host.call("vantor_open_external_url", Json{{"url", "https://example.com/"}})).is_null());
  ASSERT_TRUE(await_record(record("xdg-open")));
  EXPECT_TRUE(answer_value(host.call("vantor_open_path_in_terminal",
                                     Json{{"path", (folder() / "page.html").string()}, {"command", nullptr}}))
                  .is_null());
  ASSERT_TRUE(await_record(record("x-terminal-emulator")));
  const Json editor = answer_value(host.call("vantor_open_path_in_editor",
                                             Json{{"path", (folder() / "page.html").string()}, {"editorId", nullptr}}));
  EXPECT_EQ(editor["id"], "code");
  ASSERT_TRUE(await_record(record("code")));
  for (const char* name : {"xdg-open", "x-terminal-emulator", "code"}) {
    EXPECT_FALSE(fs::exists(record(std::string("planted-") + name))) << name;
  }
}

}  // namespace
}  // namespace quorvex::commands

namespace quorvex::commands {
namespace {

// The program look-up on the host's search path (its own stand-ins first).
TEST_F(SystemCommandsHost, CommandExistsLooksOnTheSearchPath) {
  std::ofstream(bin() / "not-runnable") << "#!/bin/sh\n";
  fs::create_directories(bin() / "a-folder");
  struct Case {
    std::string name;
    bool found;
  };
  for (const Case& c : std::vector<Case>{{"xdg-open", true},
                                         {"sh", true},
                                         {(bin() / "code").string(), true},
                                         {"quorvex-no-such-program", false},
                                         {"not-runnable", false},
                                         {"a-folder", false},
                                         {"", false}}) {
    EXPECT_EQ(answer_value(host().call("vantor_command_exists", {{"cmd", c.name}})), Json(c.found)) << c.name;
  }
  EXPECT_EQ(answer_error(host().call("vantor_command_exists", Json::object())),
            "command vantor_command_exists missing required key cmd");
}

}  // namespace
}  // namespace quorvex::commands
