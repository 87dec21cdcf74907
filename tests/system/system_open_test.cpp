#include "system/system_open.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "system/stub_program.h"
#include "testing/temp_dir.h"

namespace quorvex::system {
namespace {

namespace fs = std::filesystem;

// Records what would have been started instead of starting it.
struct RecordingLauncher {
  std::vector<LaunchRequest> started;
  ProgramLauncher launcher() {
    return [this](const LaunchRequest& request) -> Status {
      started.push_back(request);
      return {};
    };
  }
};

TEST(SystemOpen, OnlyWebAndMailAddressesAreHandedOn) {
  struct Case {
    std::string url;
    bool openable;
  } cases[] = {
      {"https://example.com/a?b=c#d", true},
      {"HTTP://example.com", true},
      {"mailto:someone@example.com", true},
      {"file:///etc/passwd", false},
      {"/etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ms-settings:privacy-microphone", false},
      {"smb://host/share", false},
      {"https://", false},
      {"https:///x", false},
      {"mailto:", false},
      {"https://example.com/a b", false},
      {"https://example.com/\n--help", false},
      {"--help", false},
      {"", false},
  };
  for (const Case& c : cases) {
    RecordingLauncher launch;
    Status opened = open_url_in_system_browser(c.url, launch.launcher());
    EXPECT_EQ(opened.ok(), c.openable) << c.url;
    if (c.openable) {
      ASSERT_EQ(launch.started.size(), 1u);
      EXPECT_EQ(launch.started[0], (LaunchRequest{"xdg-open", {c.url}, std::nullopt}));
    } else {
      EXPECT_EQ(opened.error(), "Only http, https and mailto addresses can be opened.") << c.url;
      EXPECT_TRUE(launch.started.empty());
    }
  }
}

class SystemPaths : public ::testing::Test {
 protected:
  SystemPaths() {
    fs::create_directories(workspace() / "site");
    fs::create_directories(dir_.path() / "elsewhere");
    std::ofstream(workspace() / "site" / "index.html") << "<p>";
    std::ofstream(dir_.path() / "elsewhere" / "run.sh") << "echo";
    fs::create_symlink(dir_.path() / "elsewhere" / "run.sh", workspace() / "link.sh");
  }
  fs::path workspace() const { return dir_.path() / "ws"; }

  testing::TempDir dir_;
  RecordingLauncher launch_;
};

TEST_F(SystemPaths, OpensOnlyPathsInsideAnOpenWorkspace) {
  const fs::path page = fs::canonical(workspace() / "site" / "index.html");
  ASSERT_TRUE(open_path_with_system(" " + page.string() + " ", {workspace()}, launch_.launcher()).ok());
  ASSERT_TRUE(
      open_path_with_system(workspace().string(), {dir_.path() / "none", workspace()}, launch_.launcher())
          .ok());
  ASSERT_EQ(launch_.started.size(), 2u);
  EXPECT_EQ(launch_.started[0], (LaunchRequest{"xdg-open", {page.string()}, std::nullopt}));
  EXPECT_EQ(launch_.started[1].args, std::vector<std::string>{fs::canonical(workspace()).string()});

  struct Case {
    std::string path;
    std::vector<fs::path> roots;
    std::string error;
  } cases[] = {
      {(dir_.path() / "elsewhere" / "run.sh").string(), {workspace()}, std::string(kPathOutsideWorkspace)},
      {(workspace() / "link.sh").string(), {workspace()}, std::string(kPathOutsideWorkspace)},
      {(workspace() / ".." / "elsewhere").string(), {workspace()}, std::string(kPathOutsideWorkspace)},
      {page.string(), {}, std::string(kPathOutsideWorkspace)},
      {"   ", {workspace()}, "Path is empty."},
      {(workspace() / "missing.html").string(),
       {workspace()},
       "Path not found: " + (workspace() / "missing.html").string()},
  };
  for (const Case& c : cases) {
    Status opened = open_path_with_system(c.path, c.roots, launch_.launcher());
    ASSERT_FALSE(opened.ok()) << c.path;
    EXPECT_EQ(opened.error(), c.error) << c.path;
  }
  EXPECT_EQ(launch_.started.size(), 2u);
}

TEST_F(SystemPaths, RevealOpensTheFolderOfAFileInsideAnOpenWorkspace) {
  const fs::path ws = fs::canonical(workspace());
  ASSERT_TRUE(reveal_in_file_explorer((workspace() / "site" / "index.html").string(), {workspace()},
                                      launch_.launcher())
                  .ok());
  ASSERT_TRUE(reveal_in_file_explorer(workspace().string(), {workspace()}, launch_.launcher()).ok());
  ASSERT_EQ(launch_.started.size(), 2u);
  EXPECT_EQ(launch_.started[0], (LaunchRequest{"xdg-open", {(ws / "site").string()}, std::nullopt}));
  EXPECT_EQ(launch_.started[1].args, std::vector<std::string>{ws.string()});

  struct Case {
    std::string path;
    std::vector<fs::path> roots;
    std::string error;
  } cases[] = {
      {(dir_.path() / "elsewhere").string(), {workspace()}, std::string(kRevealOutsideWorkspace)},
      {(dir_.path() / "elsewhere" / "run.sh").string(), {workspace()}, std::string(kRevealOutsideWorkspace)},
      {(workspace() / "link.sh").string(), {workspace()}, std::string(kRevealOutsideWorkspace)},
      {(workspace() / ".." / "elsewhere").string(), {workspace()}, std::string(kRevealOutsideWorkspace)},
      {"/etc", {workspace()}, std::string(kRevealOutsideWorkspace)},
      {workspace().string(), {}, std::string(kRevealOutsideWorkspace)},
      {" ", {workspace()}, "Path is empty."},
      {"/no/such/file", {workspace()}, "Path not found: /no/such/file"},
  };
  for (const Case& c : cases) {
    Status shown = reveal_in_file_explorer(c.path, c.roots, launch_.launcher());
    ASSERT_FALSE(shown.ok()) << c.path;
    EXPECT_EQ(shown.error(), c.error) << c.path;
  }
  EXPECT_EQ(launch_.started.size(), 2u);
}

TEST_F(SystemPaths, TerminalOpensInTheFolderWithTheCommandAsOneArgument) {
  const fs::path quoted = workspace() / "my \"odd\" folder";
  fs::create_directories(quoted);
  std::ofstream(quoted / "f.txt") << "x";
  EXPECT_EQ(*terminal_directory((quoted / "f.txt").string()), quoted);
  EXPECT_EQ(*terminal_directory(quoted.string()), quoted);
  EXPECT_EQ(terminal_directory("").error(), "Path is empty.");
  EXPECT_EQ(terminal_directory("missing.txt").error(), "Path not found: missing.txt");

  LaunchRequest plain = terminal_launch_request(quoted, std::string("   "), std::nullopt);
  EXPECT_EQ(plain, (LaunchRequest{"x-terminal-emulator", {}, quoted}));
  EXPECT_EQ(terminal_launch_request(quoted, std::nullopt, std::string("  ")).program, "x-terminal-emulator");

  LaunchRequest with_command =
      terminal_launch_request(quoted, std::string("  make \"all\" && ls  "), std::string(" xterm "));
  EXPECT_EQ(with_command.program, "xterm");
  EXPECT_EQ(with_command.working_dir, quoted);
  ASSERT_FALSE(with_command.args.empty());
  EXPECT_EQ(with_command.args.back(), "make \"all\" && ls");

  // Started for real through a stand-in terminal that runs what follows its -e: the command runs
  // in the folder, whatever the folder's name holds, then the shell ($SHELL, which the stand-in
  // sets to `true`) takes over.
  const fs::path record = dir_.path() / "record";
  const fs::path stub = write_recording_stub(dir_.path() / "bin", "quorvex-command", record);
  const fs::path terminal = dir_.path() / "bin" / "quorvex-terminal";
  std::ofstream(terminal) << "#!/bin/sh\nshift\nexport SHELL=true\nexec \"$@\"\n";
  fs::permissions(terminal, fs::perms::owner_all);
  ASSERT_TRUE(
      launch_detached(terminal_launch_request(quoted, stub.string() + " 'a b' \"$PWD\"", terminal.string())).ok());
  auto text = await_record(record);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, quoted.string() + "\n[a b]\n[" + quoted.string() + "]\n");
}

}  // namespace
}  // namespace quorvex::system
