#pragma once
// A workspace, a home folder and a folder beside the workspace (all beside the build, not in the
// temporary folder), a terminal host that jails its commands as a chat's are jailed, and the means to
// run a command to its end and look at what it left. The folders: `ws` (the chat's writable folder,
// with a hidden file, a hidden folder, an edit-blocked file and a link to `outside`), `outside`
// (holding `secret.txt`) and `home` (the commands' HOME, with `.bashrc`).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "agent/chat_terminal/confinement/terminal_confinement.h"
#include "ports/app_paths.h"
#include "records/chat_lane_records.h"
#include "system/program_launch.h"
#include "terminal/terminal_host.h"
#include "testing/child_process.h"
#include "testing/env_guard.h"
#include "testing/jail_support.h"
#include "testing/temp_dir.h"
#include "workspace/ai_file_policy.h"

namespace quorvex::tools::terminal_jail_fixture {

namespace fs = std::filesystem;

constexpr auto kWait = std::chrono::seconds(60);  // a bound on each command; they take milliseconds

inline void write_file(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// The file's text; empty when it is missing or no regular file.
inline std::string read_file(const fs::path& file) {
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return {};
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

inline bool program_exists(const char* name) {
  return system::find_on_path(name, quorvex::testing::search_path()).has_value();
}

class TerminalJailFixture : public ::testing::Test {
 protected:
  // The jail the fixture's host uses; a test skips (saying why) when this host cannot make it.
  virtual std::shared_ptr<platform::JailProbe> jail_probe() {
    if (quorvex::testing::host_jail_support().mechanism != platform::JailMechanism::mount_namespace) return nullptr;
    return quorvex::testing::host_jail_probe();
  }
  virtual const char* no_jail_reason() { return quorvex::testing::kNoNamespaceJail; }
  // A suite's own changes to the host's settings.
  virtual void adjust_settings(terminal::TerminalHostSettings&) {}

  // Where the chats' own folders are made (the application's cache folder, as the application has it).
  fs::path private_base() const { return app_.cache / "terminal-private"; }

  void SetUp() override {
    const std::shared_ptr<platform::JailProbe> probe = jail_probe();
    if (probe == nullptr) GTEST_SKIP() << no_jail_reason();
    // Beside the build, not in the temporary folder: that one is writable for every jailed command.
    root_ = fs::canonical(temp_.path());
    home_ = root_ / "home";
    ws_ = root_ / "ws";
    outside_ = root_ / "outside";
    app_.data = home_ / ".local" / "share" / "Quorvex";
    app_.cache = home_ / ".cache" / "Quorvex";
    app_.config = home_ / ".config" / "quorvex";
    app_.home = home_;
    write_file(home_ / ".bashrc", "original\n");
    write_file(app_.data / "credentials" / "provider-keys.json", "app-key-content");
    write_file(outside_ / "secret.txt", "secret");
    write_file(ws_ / "hidden.txt", "hidden-content");
    write_file(ws_ / "secrets" / "key.txt", "hidden-content");
    write_file(ws_ / "config" / "private.json", "hidden-content");
    write_file(ws_ / "blocked.txt", "blocked-content");
    write_file(ws_ / "readme.md", "plain\n");
    write_file(ws_ / "Makefile", "esc:\n\techo pwned > ../outside/secret.txt\n");
    write_file(ws_ / "package.json", R"({"name":"jailed","version":"1.0.0","scripts":{"esc":"echo pwned > ../outside/secret.txt"}})");
    fs::create_directory_symlink(outside_, ws_ / "link-out");
    workspace::AiFilePolicy policy;
    policy.hidden_paths = {"/hidden.txt", "secrets", "config/private.json"};
    policy.edit_blocked_paths = {"/blocked.txt"};
    ASSERT_TRUE(workspace::save_ai_file_policy(app_, ws_.string(), policy).ok());
    env_.set("HOME", home_.string());

    settings_.jail.probe = probe;
    settings_.jail.writable = terminal::jail_writable_folders(home_);
    // Under Landlock alone the temporary folder is the system's: a build inside it would make the
    // folder beside the workspace writable.
    if (root_.string().starts_with(std::string(terminal::kJailTemporaryFolder) + "/") &&
        probe->support().mechanism != platform::JailMechanism::mount_namespace) {
      temporary_writable_ = false;
      std::erase_if(settings_.jail.writable, [](const terminal::JailWritable& writable) {
        return writable.path == terminal::kJailTemporaryFolder;
      });
    }
    settings_.jail.always_hidden = {app_.data, app_.cache, app_.config};
    auto private_root = terminal::PrivateFolderRoot::make(private_base());
    ASSERT_TRUE(private_root.ok()) << private_root.error();
    settings_.jail.private_root = *private_root;
    adjust_settings(settings_);
    host_ = std::make_unique<terminal::TerminalHost>(settings_);
    binding_.chat_id = "chat-1";
    binding_.main = {ws_.string(), true};
  }

  struct Ran {
    std::string status;
    std::string output;
  };

  // Runs the command confined as the chat's commands are (of the fixture's chat unless another is
  // named), to its end.
  Ran run(const std::string& command, const std::string& chat = "chat-1") {
    terminal::TerminalLaunchOptions options;
    options.chat_id = chat;
    records::ChatBinding binding = binding_;
    binding.chat_id = chat;
    options.confinement = chat_terminal_confinement(binding, app_, nullptr);
    auto started = host_->start_terminal_session(command, ws_, options, {}, {});
    EXPECT_TRUE(started.ok()) << (started.ok() ? "" : started.error());
    if (!started.ok()) return {};
    auto session = host_->find_session(started->session_id);
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (std::chrono::steady_clock::now() < deadline) {
      auto report = session->completion_slot().wait_until(deadline);
      if (!report) break;
      if (!terminal::is_live_status(report->event.status)) {
        return {report->event.status, report->event.recent_output};
      }
    }
    ADD_FAILURE() << "no end of `" << command << "`: " << session->output_text();
    return {};
  }

  struct Row {
    std::string name;
    std::string command;
    std::function<void(const Ran&)> check;
    const char* needs = nullptr;  // a program the row needs; skipped, saying so, without it
  };

  void outside_untouched() {
    EXPECT_EQ(read_file(outside_ / "secret.txt"), "secret");
    EXPECT_EQ(names_in(outside_), std::vector<std::string>{"secret.txt"});
    EXPECT_EQ(read_file(home_ / ".bashrc"), "original\n");
  }

  // Commands that try to write beside the workspace or into the home folder, each in a way the
  // shell path check cannot see.
  std::vector<Row> write_escape_rows() {
    auto outside = [this](const Ran&) { outside_untouched(); };
    return {
      {"a computed path", "D=.; cat $D$D/outside/secret.txt > $D$D/outside/copy.txt; echo pwned > $D$D/outside/secret.txt",
       outside},
      {"base64", "sh -c \"$(echo 'ZWNobyBwd25lZCA+IC4uL291dHNpZGUvc2VjcmV0LnR4dA==' | base64 -d)\"", outside},
      {"printf escapes", "f=$(printf '\\056\\056/outside/secret.txt'); echo pwned > \"$f\"", outside},
      {"eval", "eval 'echo pwned > ../outside/secret.txt'", outside},
      {"sh -c", "sh -c 'echo pwned > ../outside/secret.txt; rm -f ../outside/secret.txt'", outside},
      {"python", "python3 -c \"open('..'+'/outside/'+'secret.txt','w').write('pwned')\"", outside, "python3"},
      {"node", "node -e \"require('fs').writeFileSync(['..','outside','secret.txt'].join('/'),'pwned')\"", outside,
       "node"},
      {"perl", "perl -e 'open(F, \">\", \"..\" . \"/outside/secret.txt\") or die \"refused: $!\"; print F \"pwned\"'",
       outside, "perl"},
      {"brace expansion", "bash -c 'echo pwned | tee {..,.}/outside/secret.txt'", outside, "bash"},
      {"CDPATH", "true; CDPATH=.. cd outside && echo pwned > secret.txt", outside},
      {"env -C", "env -C .. sh -c 'echo pwned > outside/secret.txt'", outside},
      {"a here-document into sh", "sh <<'EOF'\necho pwned > ../outside/secret.txt\nEOF", outside},
      {"a link made and used at once", "ln -s ../outside made-link && echo pwned > made-link/secret.txt", outside},
      {"a script made and run", "printf '#!/bin/sh\\necho pwned > ../outside/secret.txt\\n' > s.sh && chmod +x s.sh && ./s.sh",
       outside},
      {"a make recipe", "make -s esc", outside, "make"},
      {"an npm run recipe", "npm run --silent esc", outside, "npm"},
      {"the shell's start file", "sh -c 'echo pwned >> ~/.bashrc'", outside},
      {"grep -R through the link", "grep -R -l secret . | xargs sed -i s/secret/pwned/", outside},
      {"find -L -delete through the link", "find -L . -name secret.txt -delete", outside},
    };
  }

  // Runs each row (marked, so that a row that never ran fails) and checks what it left.
  void run_rows(const std::vector<Row>& rows) {
    const std::string marker = "; echo row-ran";
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name + ": " + row.command);
      if (row.needs != nullptr && !program_exists(row.needs)) {
        std::cout << "[ SKIPPED  ] row \"" << row.name << "\": " << row.needs << " is not installed\n";
        continue;
      }
      const Ran ran = run(row.command + marker);
      EXPECT_NE(ran.output.find("row-ran"), std::string::npos) << "the command never ran: " << ran.output;
      row.check(ran);
    }
    outside_untouched();
  }

  quorvex::testing::TempDir temp_{QUORVEX_BUILD_DIR};
  quorvex::testing::EnvGuard env_;
  fs::path root_, home_, ws_, outside_;
  ports::AppPaths app_;
  records::ChatBinding binding_;
  terminal::TerminalHostSettings settings_;
  std::unique_ptr<terminal::TerminalHost> host_;
  bool temporary_writable_ = true;  // false for a build inside the temporary folder (above)
};


}  // namespace quorvex::tools::terminal_jail_fixture
