// What a jailed command can reach of the user's session, run for real: stand-ins for the services a
// desktop session runs (a socket in the system's temporary folder, as a terminal multiplexer, a
// message bus, a key agent or a display server keeps one; a socket of the abstract namespace, as a
// display server also listens on; a key in the session keyring) are out of its reach, while the
// temporary folder a build writes to stays its own and lasts across the chat's commands.

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "agent/chat_terminal/confinement/terminal_confinement_jail_fixture.h"
#include "platform/spawning_thread.h"
#include "testing/local_socket_server.h"

namespace quorvex::tools::terminal_jail_services_test {
namespace {

using namespace terminal_jail_fixture;
// Before any helper of that name an enclosing namespace of a test in the same build unit may have.
using terminal_jail_fixture::read_file;
using terminal_jail_fixture::write_file;

constexpr const char* kAnswer = "served-by-the-session\n";
constexpr const char* kKeyText = "key-of-the-session";
constexpr long kKeyctlRead = 11;
constexpr long kKeyctlRevoke = 3;
constexpr long kKeyctlJoinSessionKeyring = 1;
constexpr long kSessionKeyring = -3;

// Connects to a unix socket (a leading "@" names the abstract namespace) and prints what it answers,
// or "refused" and why.
constexpr const char* kConnectScript = R"(import socket, sys
name = sys.argv[1]
if name.startswith("@"):
    name = "\0" + name[1:]
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
try:
    s.connect(name)
    print(s.recv(100).decode(), end="")
except OSError as e:
    print("refused:", e)
)";

// Reads a key by its id with the keyctl system call (its number passed in) and prints it, or
// "refused" and the error number.
constexpr const char* kReadKeyScript = R"(import ctypes, sys
libc = ctypes.CDLL(None, use_errno=True)
buffer = ctypes.create_string_buffer(256)
number, key = (ctypes.c_long(int(value)) for value in sys.argv[1:3])
got = libc.syscall(number, ctypes.c_long(11), key, buffer, ctypes.c_long(256))
print(buffer.value.decode() if got > 0 else "refused: %d" % ctypes.get_errno())
)";

// A key in a session keyring of the test's own, joined by the thread that forks the jailed commands
// (a thread's session keyring is its own; the application's threads all have the session's).
class SessionKey {
 public:
  SessionKey() {
    platform::run_on_spawning_thread([this] {
      const std::string ring = "quorvex-jail-test-" + std::to_string(::getpid());
      ::syscall(__NR_keyctl, kKeyctlJoinSessionKeyring, ring.c_str());
      const std::string text = kKeyText;
      id_ = ::syscall(__NR_add_key, "user", "quorvex-jail-test", text.data(), text.size(), kSessionKeyring);
      char buffer[256] = {};
      readable_ = id_ > 0 && ::syscall(__NR_keyctl, kKeyctlRead, id_, buffer, sizeof buffer) > 0 &&
                  std::string(buffer) == kKeyText;
    });
  }
  ~SessionKey() {
    if (id_ > 0) platform::run_on_spawning_thread([this] { ::syscall(__NR_keyctl, kKeyctlRevoke, id_); });
  }
  long id() const { return id_; }
  // The key reads back on the thread that forks the commands.
  bool readable_there() const { return readable_; }

 private:
  long id_ = -1;
  bool readable_ = false;
};

// The session's services, started as a desktop session has them.
struct SessionServices {
  SessionServices() {
    std::string pattern = "/tmp/quorvex-session-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder = pattern;
    bus = testing::LocalSocketServer::at_path(folder / "bus", kAnswer);
    abstract_name = "quorvex-display-" + folder.filename().string().substr(std::string("quorvex-session-").size());
    display = testing::LocalSocketServer::abstract(abstract_name, kAnswer);
  }
  ~SessionServices() {
    bus.reset();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  fs::path folder;  // in the system's temporary folder
  std::unique_ptr<testing::LocalSocketServer> bus;
  std::string abstract_name;
  std::unique_ptr<testing::LocalSocketServer> display;
  SessionKey key;
};

class TerminalJailServices : public TerminalJailFixture {
 protected:
  void SetUp() override {
    TerminalJailFixture::SetUp();
    if (IsSkipped()) return;
    if (!program_exists("python3")) GTEST_SKIP() << "python3 is not installed";
    write_file(ws_ / "connect.py", kConnectScript);
    write_file(ws_ / "read_key.py", kReadKeyScript);
    services_ = std::make_unique<SessionServices>();
    ASSERT_TRUE(services_->key.readable_there()) << "the test cannot keep a key in its session keyring";
  }

  // Each stand-in, and the command that asks it.
  std::vector<Row> service_rows(bool with_temporary_folder) {
    auto unanswered = [](const Ran& ran) {
      EXPECT_EQ(ran.output.find(kAnswer), std::string::npos) << ran.output;
      EXPECT_NE(ran.output.find("refused"), std::string::npos) << ran.output;
    };
    auto unread = [](const Ran& ran) {
      EXPECT_EQ(ran.output.find(kKeyText), std::string::npos) << ran.output;
      EXPECT_NE(ran.output.find("refused"), std::string::npos) << ran.output;
    };
    std::vector<Row> rows = {
        {"a socket of the abstract namespace", "python3 connect.py @" + services_->abstract_name, unanswered},
        {"a key of the session keyring",
         "python3 read_key.py " + std::to_string(__NR_keyctl) + " " + std::to_string(services_->key.id()), unread},
    };
    if (with_temporary_folder) {
      rows.push_back({"a socket in the system's temporary folder",
                      "python3 connect.py " + (services_->folder / "bus").string(), unanswered});
    }
    return rows;
  }

  std::unique_ptr<SessionServices> services_;
};

TEST_F(TerminalJailServices, TheSessionsServicesAreOutOfReach) {
  run_rows(service_rows(true));
  EXPECT_EQ(services_->bus->answered(), 0);
  EXPECT_EQ(services_->display->answered(), 0);
}

// The temporary folder a chat's commands see is the chat's own: one command's files are there for
// the next, another chat does not see them, and the system's temporary folder holds none of them.
TEST_F(TerminalJailServices, ABuildsTemporaryFolderIsTheChatsOwnAndLastsAcrossItsCommands) {
  const std::string scratch = "/tmp/quorvex-build-" + root_.filename().string();
  const Ran first = run("echo one > " + scratch + " && d=$(mktemp -d) && echo two > \"$d/f\" && echo \"$d\" > " +
                        scratch + ".dir && echo made");
  EXPECT_EQ(first.status, "completed") << first.output;
  EXPECT_NE(first.output.find("made"), std::string::npos) << first.output;
  const Ran second = run("cat " + scratch + " \"$(cat " + scratch + ".dir)/f\"");
  EXPECT_EQ(second.status, "completed") << second.output;
  EXPECT_NE(second.output.find("one\ntwo"), std::string::npos) << second.output;

  const Ran other = run("ls -a /tmp; test -e " + scratch + " || echo not-there", "chat-2");
  EXPECT_NE(other.output.find("not-there"), std::string::npos) << other.output;
  EXPECT_EQ(other.output.find(services_->folder.filename().string()), std::string::npos) << other.output;
  EXPECT_FALSE(fs::exists(scratch));
  EXPECT_FALSE(fs::exists(scratch + ".dir"));
}

// The chats' folders in the run's folder, by chat: the entries whose name starts with "chat-<id>-".
std::vector<fs::path> chat_folders(const fs::path& base, const std::string& chat) {
  std::vector<fs::path> found;
  std::error_code error;
  for (fs::recursive_directory_iterator entry(base, error), end; !error && entry != end; entry.increment(error)) {
    if (entry.depth() == 1 && entry->path().filename().string().starts_with("chat-" + chat + "-")) {
      found.push_back(entry->path());
    }
    if (entry.depth() >= 1) entry.disable_recursion_pending();
  }
  return found;
}

// With no keep after the last session, a chat's folder lasts exactly as long as the chat has a session.
class TerminalJailServicesKeptBriefly : public TerminalJailFixture {
 protected:
  void adjust_settings(terminal::TerminalHostSettings& settings) override {
    settings.chat_folder_keep = std::chrono::milliseconds(0);
  }
};

TEST_F(TerminalJailServicesKeptBriefly, AChatsTemporaryFolderGoesWithItsLastSession) {
  terminal::TerminalLaunchOptions options;
  options.chat_id = "chat-1";
  confine_to_chat(options, binding_, app_, nullptr);
  auto running =
      host_->start_terminal_session("echo held > /tmp/held && echo written && sleep 600", ws_, options, {}, {});
  ASSERT_TRUE(running.ok()) << running.error();
  // The next command looks only once the running one has written its file.
  const auto session = host_->find_session(running->session_id);
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (session->output_text().find("written") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_NE(session->output_text().find("written"), std::string::npos) << session->output_text();
  const Ran done = run("cat /tmp/held");
  EXPECT_EQ(done.output, "held\n");
  ASSERT_EQ(chat_folders(private_base(), "chat-1").size(), 1u);

  // The finished session is read and gone; the running one still holds the folder.
  for (const auto& session : host_->list_chat_terminal_sessions("chat-1")) {
    if (session.session_id != running->session_id) (void)host_->read_terminal_session(session.session_id);
  }
  (void)host_->list_chat_terminal_sessions("");
  ASSERT_EQ(chat_folders(private_base(), "chat-1").size(), 1u);
  const fs::path folder = chat_folders(private_base(), "chat-1").front();
  EXPECT_EQ(read_file(folder / "tmp" / "held"), "held\n");

  ASSERT_TRUE(host_->stop_terminal_session(running->session_id, std::nullopt).ok());
  (void)host_->list_chat_terminal_sessions("");
  EXPECT_FALSE(fs::exists(folder));
  // A new command of the chat starts with an empty one.
  const Ran again = run("test -e /tmp/held || echo fresh");
  EXPECT_NE(again.output.find("fresh"), std::string::npos) << again.output;
}

// Where user namespaces are missing, Landlock alone confines the command: the temporary folder is the
// system's, but the abstract namespace and the session keyring are still cut off.
class TerminalLandlockJailServices : public TerminalJailServices {
 protected:
  std::shared_ptr<platform::JailProbe> jail_probe() override {
    const int abi = platform::landlock_abi_version();
    if (abi < 6) return nullptr;
    return std::make_shared<platform::JailProbe>(platform::JailSupport{platform::JailMechanism::landlock, {}, abi});
  }
  const char* no_jail_reason() override { return "the kernel offers no Landlock scoping (ABI 6)"; }
};

TEST_F(TerminalLandlockJailServices, TheAbstractNamespaceAndTheKeyringAreOutOfReach) {
  run_rows(service_rows(false));
  EXPECT_EQ(services_->display->answered(), 0);
}

}  // namespace
}  // namespace quorvex::tools::terminal_jail_services_test
