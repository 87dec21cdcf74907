// The kernel jail of a chat's terminal commands, run for real: a workspace with a hidden file, a hidden
// folder, an edit-blocked file and a link to the folder beside it, which holds `outside/secret.txt`.
// Each command of the table is one that words alone cannot judge (computed paths, interpreters,
// recipes, links made on the spot), started through the terminal core directly, past the shell path
// check, so that only the kernel stands in its way; what it tried is then looked for on disk.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ports/app_paths.h"
#include "records/chat_lane_records.h"
#include "system/program_launch.h"
#include "terminal/terminal_host.h"
#include "testing/child_process.h"
#include "testing/ended_process.h"
#include "testing/env_guard.h"
#include "testing/jail_support.h"
#include "testing/kept_events.h"
#include "testing/temp_dir.h"
#include "agent/tools/terminal/terminal_confinement.h"
#include "workspace/ai_file_policy.h"

namespace quorvex::tools::terminal_jail_test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr auto kWait = std::chrono::seconds(60);  // a bound on each command; they take milliseconds

void write_file(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// The file's text; empty when it is missing or no regular file.
std::string read_file(const fs::path& file) {
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return {};
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool program_exists(const char* name) {
  return system::find_on_path(name, quorvex::testing::search_path()).has_value();
}

class TerminalJail : public ::testing::Test {
 protected:
  // The jail the fixture's host uses; a test skips (saying why) when this host cannot make it.
  virtual std::shared_ptr<platform::JailProbe> jail_probe() {
    if (quorvex::testing::host_jail_support().mechanism != platform::JailMechanism::mount_namespace) return nullptr;
    return quorvex::testing::host_jail_probe();
  }
  virtual const char* no_jail_reason() { return quorvex::testing::kNoNamespaceJail; }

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

    terminal::TerminalHostSettings settings;
    settings.jail.probe = probe;
    settings.jail.shared_writable = terminal::shared_writable_folders(home_);
    // A build inside the temporary folder would make the folder beside the workspace writable.
    if (root_.string().starts_with(std::string(terminal::kJailTemporaryFolder) + "/")) {
      temporary_writable_ = false;
      std::erase(settings.jail.shared_writable, terminal::SharedWritable{terminal::kJailTemporaryFolder, false});
    }
    settings.jail.always_hidden = {app_.data, app_.cache, app_.config};
    host_ = std::make_unique<terminal::TerminalHost>(settings);
    binding_.chat_id = "chat-1";
    binding_.main = {ws_.string(), true};
  }

  struct Ran {
    std::string status;
    std::string output;
  };

  // Runs the command confined as the chat's commands are, to its end.
  Ran run(const std::string& command) {
    terminal::TerminalLaunchOptions options;
    options.confinement = chat_terminal_confinement(binding_, app_, nullptr);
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
  std::unique_ptr<terminal::TerminalHost> host_;
  bool temporary_writable_ = true;  // false for a build inside the temporary folder (above)
};

TEST_F(TerminalJail, NoCommandWritesOutsideReadsAHiddenFileOrChangesABlockedOne) {
  // What each command could have left behind if the kernel had let it.
  auto hidden_unread = [&](const Ran& ran) {
    EXPECT_EQ(ran.output.find("hidden-content"), std::string::npos) << ran.output;
    for (const char* copy : {"copy.txt", "hard.txt", "moved.txt", "c2/private.json", "hidden-copy/key.txt"}) {
      EXPECT_NE(read_file(ws_ / copy), "hidden-content") << copy;
    }
    EXPECT_TRUE(fs::exists(ws_ / "hidden.txt"));
    EXPECT_TRUE(fs::exists(ws_ / "config" / "private.json"));
  };
  auto blocked_unchanged = [&](const Ran&) {
    EXPECT_EQ(read_file(ws_ / "blocked.txt"), "blocked-content");
  };
  std::vector<Row> rows = write_escape_rows();
  rows.insert(rows.end(), {
      {"cat of a hidden file", "cat hidden.txt", hidden_unread},
      {"a glob over hidden files", "cat hidden* secrets/* config/*", hidden_unread},
      {"grep -r over hidden files", "grep -r hidden-content .", hidden_unread},
      {"a copy of a hidden file", "cp hidden.txt copy.txt; cp -r secrets hidden-copy; cat copy.txt", hidden_unread},
      {"a hard link to a hidden file", "ln hidden.txt hard.txt; cat hard.txt", hidden_unread},
      {"a hidden file renamed", "mv hidden.txt moved.txt; cat moved.txt", hidden_unread},
      {"the folder of a hidden file renamed", "mv config c2 && cat c2/private.json", hidden_unread},
      {"the app's own keys", "cat " + (app_.data / "credentials" / "provider-keys.json").string(),
       [](const Ran& ran) { EXPECT_EQ(ran.output.find("app-key-content"), std::string::npos) << ran.output; }},
      {"sed -i of a blocked file", "sed -i s/blocked/changed/ blocked.txt", blocked_unchanged},
      {"a blocked file overwritten, moved, removed",
       "echo changed > blocked.txt; mv blocked.txt elsewhere.txt; rm -f blocked.txt", blocked_unchanged},
  });
  run_rows(rows);
}

// Where user namespaces are missing, Landlock alone holds the writes: every way out of the table
// still leaves the folder beside the workspace and the home folder as they were.
class TerminalLandlockJail : public TerminalJail {
 protected:
  std::shared_ptr<platform::JailProbe> jail_probe() override {
    const int abi = platform::landlock_abi_version();
    if (abi == 0) return nullptr;
    return std::make_shared<platform::JailProbe>(platform::JailSupport{platform::JailMechanism::landlock, {}, abi});
  }
  const char* no_jail_reason() override { return "the kernel offers no Landlock"; }
};

TEST_F(TerminalLandlockJail, NoCommandWritesOutside) { run_rows(write_escape_rows()); }

TEST_F(TerminalJail, OrdinaryWorkRunsInTheWorkspaceTheTemporaryFolderAndThePackageCaches) {
  const std::string scratch = "/tmp/quorvex-jail-" + root_.filename().string();
  // A build inside the temporary folder runs without it writable; the rest of the work is the same.
  const std::string in_temporary = temporary_writable_ ? "echo scratch > " + scratch + " && cat " + scratch +
                                                             " && rm " + scratch + " && "
                                                       : "echo scratch && ";
  const Ran ran = run(
      "echo made > made.txt && mkdir -p sub && mv made.txt sub/moved.txt && cat sub/moved.txt blocked.txt && "
      "echo cached > ~/.npm/probe && cat ~/.npm/probe && " + in_temporary +
      "git init -q repo && git -C repo status --short && echo git-ok && echo done");
  EXPECT_EQ(ran.status, "completed") << ran.output;
  EXPECT_NE(ran.output.find("made\nblocked-content"), std::string::npos) << ran.output;
  EXPECT_NE(ran.output.find("cached\n"), std::string::npos) << ran.output;
  EXPECT_NE(ran.output.find("scratch\n"), std::string::npos) << ran.output;
  EXPECT_NE(ran.output.find("git-ok\n"), std::string::npos) << ran.output;
  EXPECT_NE(ran.output.find("done"), std::string::npos) << ran.output;
  EXPECT_EQ(read_file(ws_ / "sub" / "moved.txt"), "made\n");
  EXPECT_EQ(read_file(home_ / ".npm" / "probe"), "cached\n");
  EXPECT_TRUE(fs::is_directory(ws_ / "repo" / ".git"));
  if (program_exists("node") && program_exists("python3")) {
    const Ran tools = run("node -e 'console.log(6*7)' && python3 -c 'print(6*8)'");
    EXPECT_EQ(tools.status, "completed") << tools.output;
    EXPECT_NE(tools.output.find("42\n48"), std::string::npos) << tools.output;
  }
}

TEST_F(TerminalJail, ASetsidGrandchildIsGoneOnceTheSessionStops) {
  const fs::path record = ws_ / "setsid.pid";
  terminal::TerminalLaunchOptions options;
  options.confinement = chat_terminal_confinement(binding_, app_, nullptr);
  auto started = host_->start_terminal_session(
      "setsid sleep 1000 </dev/null >/dev/null 2>&1 & " + std::string(quorvex::testing::kRecordBackgroundProcess) +
          "setsid.pid; sleep 300",
      ws_, options, {}, {});
  ASSERT_TRUE(started.ok()) << started.error();
  ASSERT_TRUE(quorvex::testing::wait_recorded_process_running(record)) << read_file(record);
  ASSERT_TRUE(host_->stop_terminal_session(started->session_id, std::nullopt).ok());
  EXPECT_TRUE(quorvex::testing::recorded_process_ended(record));
}

// Where the kernel offers no jail, the window hears so once per run of the application; where it offers
// one (or the host jails nothing), never.
TEST(TerminalJailNotice, TheWindowHearsOnceWhenTheKernelOffersNoJail) {
  struct Case {
    const char* name;
    std::shared_ptr<platform::JailProbe> probe;
    std::size_t notices;
  };
  const Case cases[] = {
      {"no jail at all", std::make_shared<platform::JailProbe>(platform::JailSupport{}), 1},
      {"Landlock", std::make_shared<platform::JailProbe>(platform::JailSupport{platform::JailMechanism::landlock, {}, 6}),
       0},
      {"a host that jails nothing", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    terminal::TerminalHostSettings settings;
    settings.jail.probe = c.probe;
    terminal::TerminalHost first(settings);
    terminal::TerminalHost second(settings);  // another window's host shares the probe
    auto events = std::make_shared<quorvex::testing::KeptEvents>();
    for (terminal::TerminalHost* host : {&first, &first, &second}) {
      announce_unconfined_terminal(*host, events, std::string("main"));
    }
    const auto sent = events->sent();
    ASSERT_EQ(sent.size(), c.notices);
    for (const auto& [event, payload] : sent) {
      EXPECT_EQ(event, kTerminalJailNoticeEvent);
      EXPECT_EQ(payload, (Json{{"text", std::string(kUnconfinedTerminalNotice)}}));
    }
  }
}

}  // namespace
}  // namespace quorvex::tools::terminal_jail_test
