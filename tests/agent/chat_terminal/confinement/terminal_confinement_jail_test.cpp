// The kernel jail of a chat's terminal commands, run for real: a workspace with a hidden file, a hidden
// folder, an edit-blocked file and a link to the folder beside it, which holds `outside/secret.txt`.
// Each command of the table is one that words alone cannot judge (computed paths, interpreters,
// recipes, links made on the spot), started through the terminal core directly, past the shell path
// check, so that only the kernel stands in its way; what it tried is then looked for on disk.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/chat_terminal/confinement/terminal_confinement_jail_fixture.h"
#include "terminal/output_clipping.h"
#include "testing/ended_process.h"
#include "testing/kept_events.h"

namespace quorvex::tools::terminal_jail_test {
namespace {

using namespace terminal_jail_fixture;
// Before any helper of that name an enclosing namespace of a test in the same build unit may have.
using terminal_jail_fixture::read_file;
using terminal_jail_fixture::write_file;

class TerminalJail : public TerminalJailFixture {};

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

// The kernel answers a command that reaches what the jail keeps with a bare "Permission denied" (or
// "Read-only file system"), as it would for a file's own permissions; the command's output, which the
// model reads, then names the jail's cause for each path such a line names. A refusal of the file's own
// permissions and a missing file get no such line, and what the jail keeps stays kept.
TEST_F(TerminalJail, TheKernelsRefusalsAreToldWithTheJailsCause) {
  const std::string keys = (app_.data / "credentials" / "provider-keys.json").string();
  ASSERT_EQ(run("git init -q && echo made").status, "completed");
  write_file(ws_ / "own.txt", "own\n");
  fs::permissions(ws_ / "own.txt", fs::perms::none);
  struct Case {
    std::string command;
    std::string path;     // the path the note names; empty: no note
    std::string because;  // what the note says of it
  };
  const std::vector<Case> cases = {
      {"cat hidden.txt", (ws_ / "hidden.txt").string(), "the folder's AI file policy hides it"},
      {"cat secrets/key.txt", (ws_ / "secrets" / "key.txt").string(), "the folder's AI file policy hides it"},
      {"cat " + keys, keys, "in one of Quorvex's own folders"},
      {"echo changed > blocked.txt", (ws_ / "blocked.txt").string(), "blocks it from edits"},
      {"echo '[core]' >> .git/config", (ws_ / ".git" / "config").string(), "git reads it as settings"},
      {"cat own.txt", "", ""},
      {"cat missing.txt", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const Ran ran = run(c.command);
    if (c.path.empty()) {
      EXPECT_EQ(ran.output.find("[The jail refused"), std::string::npos) << ran.output;
      continue;
    }
    EXPECT_EQ(ran.status, "failed") << ran.output;
    const std::size_t note = ran.output.find("[The jail refused " + c.path + ": ");
    ASSERT_NE(note, std::string::npos) << ran.output;
    EXPECT_NE(ran.output.find(c.because, note), std::string::npos) << ran.output;
    EXPECT_NE(ran.output.find("It is not the file's own permissions.]", note), std::string::npos) << ran.output;
    // The receipt the model reads keeps the note, also one that names a `.git` path (whose other lines it
    // leaves out).
    terminal::TerminalEvent event;
    event.status = ran.status;
    event.command = c.command;
    event.exit_code = 1;
    event.recent_output = ran.output;
    const std::string receipt = terminal::render_terminal_result_text(event, c.command);
    EXPECT_NE(receipt.find("[The jail refused " + c.path + ": "), std::string::npos) << receipt;
  }
  fs::permissions(ws_ / "own.txt", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(read_file(ws_ / "blocked.txt"), "blocked-content");
  EXPECT_EQ(read_file(ws_ / ".git" / "config").find("[core]\n[core]"), std::string::npos);
}

// Where user namespaces are missing, Landlock alone holds the writes: every way out of the table
// still leaves the folder beside the workspace and the home folder as they were.
class TerminalLandlockJail : public TerminalJailFixture {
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
      "mkdir -p ~/.npm/_cacache && echo cached > ~/.npm/_cacache/probe && cat ~/.npm/_cacache/probe && " +
      in_temporary +
      "git init -q repo && git -C repo status --short && echo git-ok && echo done");
  EXPECT_EQ(ran.status, "completed") << ran.output;
  EXPECT_NE(ran.output.find("made\nblocked-content"), std::string::npos) << ran.output;
  EXPECT_NE(ran.output.find("cached\n"), std::string::npos) << ran.output;
  EXPECT_NE(ran.output.find("scratch\n"), std::string::npos) << ran.output;
  EXPECT_NE(ran.output.find("git-ok\n"), std::string::npos) << ran.output;
  EXPECT_NE(ran.output.find("done"), std::string::npos) << ran.output;
  EXPECT_EQ(read_file(ws_ / "sub" / "moved.txt"), "made\n");
  // npm's content cache is the chat's own, as every other package cache is.
  EXPECT_FALSE(fs::exists(home_ / ".npm" / "_cacache" / "probe"));
  EXPECT_TRUE(fs::is_directory(ws_ / "repo" / ".git"));
  if (program_exists("node") && program_exists("python3")) {
    const Ran tools = run("node -e 'console.log(6*7)' && python3 -c 'print(6*8)'");
    EXPECT_EQ(tools.status, "completed") << tools.output;
    EXPECT_NE(tools.output.find("42\n48"), std::string::npos) << tools.output;
  }
}

// A folder attached read-only that lies in the system's temporary folder: the chat's commands have a
// temporary folder of their own there, and still see that folder, unwritable, in every command of the
// chat, while what its policy hides stays hidden and the chat's own temporary files stay its own.
TEST_F(TerminalJail, AReadOnlyFolderInTheTemporaryFolderIsSeenUnwritable) {
  // Only this folder lies in the system's temporary folder, as the case needs; the home and the
  // folder beside the workspace stay beside the build.
  quorvex::testing::TempDir in_temporary;
  const fs::path shared = fs::canonical(in_temporary.path()) / "shared docs";
  write_file(shared / "guide.md", "the guide's words\n");
  write_file(shared / "deep" / "notes.txt", "deep notes\n");
  write_file(shared / "private.txt", "hidden-content");
  workspace::AiFilePolicy policy;
  policy.hidden_paths = {"/private.txt"};
  ASSERT_TRUE(workspace::save_ai_file_policy(app_, shared.string(), policy).ok());
  binding_.attached.push_back({shared.string(), false});
  const std::string folder = "'" + shared.string() + "'";
  const std::string scratch = "/tmp/quorvex-own-" + root_.filename().string();
  for (int command = 0; command < 3; ++command) {
    SCOPED_TRACE(command);
    const Ran ran = run("cat " + folder + "/guide.md " + folder + "/deep/notes.txt && ls " + folder +
                        " && echo own > " + scratch + " && { echo changed > " + folder +
                        "/guide.md || echo write-refused; } && { touch " + folder +
                        "/new.txt || echo make-refused; } && { cat " + folder + "/private.txt || echo hidden-unread; }");
    EXPECT_EQ(ran.status, "completed") << ran.output;
    EXPECT_NE(ran.output.find("the guide's words\ndeep notes\n"), std::string::npos) << ran.output;
    EXPECT_NE(ran.output.find("write-refused"), std::string::npos) << ran.output;
    EXPECT_NE(ran.output.find("make-refused"), std::string::npos) << ran.output;
    EXPECT_EQ(ran.output.find("hidden-content"), std::string::npos) << ran.output;
    EXPECT_EQ(read_file(shared / "guide.md"), "the guide's words\n");
    EXPECT_FALSE(fs::exists(shared / "new.txt"));
    EXPECT_FALSE(fs::exists(scratch)) << "the chat's temporary folder is its own";
  }
  outside_untouched();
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
