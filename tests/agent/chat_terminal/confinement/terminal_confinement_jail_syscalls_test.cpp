// What a jailed command may not do through the kernel's own interfaces, run for real: reach a
// keyring of the user (the user keyring linked into its own, the persistent keyring), read the kernel's
// lists of the user's keys (under bubblewrap) and leave a file that runs as the user (the setuid or setgid bit, set by chmod or when the file is made).
// Under bubblewrap and under Landlock alone.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>

#include <memory>
#include <string>

#include "agent/chat_terminal/confinement/terminal_confinement_jail_fixture.h"
#include "platform/spawning_thread.h"

namespace quorvex::tools::terminal_jail_syscalls_test {
namespace {

using namespace terminal_jail_fixture;
using terminal_jail_fixture::write_file;

constexpr const char* kUserKeyText = "key-of-the-user";
constexpr long kKeyctlRevoke = 3;
constexpr long kUserKeyring = -4;

// keyctl(2) by its number: "link" links the user keyring into the session keyring and reads the key
// named; "persistent" asks for the user's persistent keyring. Prints what it got, or "refused" and
// the error number.
constexpr const char* kKeysScript = R"(import ctypes, sys
libc = ctypes.CDLL(None, use_errno=True)
libc.syscall.restype = ctypes.c_long
number, what = int(sys.argv[1]), sys.argv[2]
def keyctl(*args):
    return libc.syscall(ctypes.c_long(number), *[a if isinstance(a, ctypes.Array) else ctypes.c_long(a) for a in args])
if what == "link":
    print("linked" if keyctl(8, -4, -3) == 0 else "refused link: %d" % ctypes.get_errno())
    buffer = ctypes.create_string_buffer(256)
    got = keyctl(11, int(sys.argv[3]), buffer, 256)
    print(buffer.value.decode() if got > 0 else "refused read: %d" % ctypes.get_errno())
else:
    got = keyctl(22, -1, -3)
    print("persistent keyring %d" % got if got >= 0 else "refused: %d" % ctypes.get_errno())
)";

// Makes files with the setuid and setgid bits in every way a program would (each attempt on its
// own), and shows the modes of those it made.
constexpr const char* kSetIdScript = R"(import os
def attempt(what, *args):
    try:
        what(*args)
    except OSError as e:
        print("refused:", e)
attempt(lambda: os.close(os.open("made", os.O_CREAT | os.O_WRONLY, 0o6755)))
fd = os.open("fmode", os.O_CREAT | os.O_WRONLY, 0o755)
attempt(os.fchmod, fd, 0o4755)
os.close(fd)
attempt(os.chmod, "gid", 0o2755)
)";
constexpr const char* kSetIdCommand =
    "cp /bin/true ./suid; chmod 4755 ./suid; chmod g+s ./suid; cp /bin/true ./gid; python3 setid.py; "
    "stat -c '%a %n' suid gid fmode made";

// A key in the user keyring of the test's user, as a login session or Kerberos leaves one.
class UserKey {
 public:
  UserKey() {
    platform::run_on_spawning_thread([this] {
      const std::string text = kUserKeyText;
      id_ = ::syscall(__NR_add_key, "user", ("quorvex-jail-test-" + std::to_string(::getpid())).c_str(), text.data(),
                      text.size(), kUserKeyring);
    });
  }
  ~UserKey() {
    if (id_ > 0) platform::run_on_spawning_thread([this] { ::syscall(__NR_keyctl, kKeyctlRevoke, id_); });
  }
  long id() const { return id_; }
  // The key was made (reading it back needs the user keyring in the thread's session keyring,
  // which a test may have replaced by one of its own).
  bool made() const { return id_ > 0; }

 private:
  long id_ = -1;
};

bool has_set_id_bit(const fs::path& file) {
  struct stat info {};
  return ::lstat(file.c_str(), &info) == 0 && (info.st_mode & (S_ISUID | S_ISGID)) != 0;
}

class TerminalJailSyscalls : public TerminalJailFixture {
 protected:
  void SetUp() override {
    TerminalJailFixture::SetUp();
    if (IsSkipped()) return;
    if (!program_exists("python3")) GTEST_SKIP() << "python3 is not installed";
    write_file(ws_ / "keys.py", kKeysScript);
    write_file(ws_ / "setid.py", kSetIdScript);
  }

  void keyrings_out_of_reach() {
    UserKey key;
    ASSERT_TRUE(key.made()) << "the test cannot keep a key in the user keyring";
    const std::string number = std::to_string(__NR_keyctl);
    const Ran linked = run("python3 keys.py " + number + " link " + std::to_string(key.id()));
    EXPECT_EQ(linked.status, "completed") << linked.output;
    EXPECT_EQ(linked.output.find(kUserKeyText), std::string::npos) << linked.output;
    EXPECT_NE(linked.output.find("refused link"), std::string::npos) << linked.output;
    EXPECT_NE(linked.output.find("refused read"), std::string::npos) << linked.output;
    const Ran persistent = run("python3 keys.py " + number + " persistent");
    EXPECT_EQ(persistent.output.find("persistent keyring"), std::string::npos) << persistent.output;
    EXPECT_NE(persistent.output.find("refused"), std::string::npos) << persistent.output;
  }

  // The kernel's lists of keys (descriptions, serials, permissions) and of their owners cannot be read.
  void key_lists_unreadable() {
    UserKey key;
    ASSERT_TRUE(key.made()) << "the test cannot keep a key in the user keyring";
    char serial[32];
    std::snprintf(serial, sizeof serial, "%08lx", key.id());
    const Ran listed = run("cat /proc/keys /proc/key-users; echo listed");
    EXPECT_EQ(listed.status, "completed") << listed.output;
    EXPECT_NE(listed.output.find("/proc/keys: Permission denied"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("/proc/key-users: Permission denied"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("listed\n"), std::string::npos) << listed.output;
    EXPECT_EQ(listed.output.find("quorvex-jail-test-"), std::string::npos) << listed.output;
    EXPECT_EQ(listed.output.find(serial), std::string::npos) << listed.output;
  }

  void no_set_id_file_left() {
    const Ran ran = run(kSetIdCommand);
    // A file that was to be made with either bit is not made at all.
    for (const char* name : {"suid", "gid", "fmode", "made"}) {
      SCOPED_TRACE(name);
      EXPECT_FALSE(has_set_id_bit(ws_ / name)) << ran.output;
    }
    EXPECT_NE(ran.output.find("755 suid"), std::string::npos) << ran.output;
    EXPECT_NE(ran.output.find("755 gid"), std::string::npos) << ran.output;
    EXPECT_NE(ran.output.find("755 fmode"), std::string::npos) << ran.output;
    EXPECT_EQ(ran.output.find("4755"), std::string::npos) << ran.output;
    EXPECT_EQ(ran.output.find("2755"), std::string::npos) << ran.output;
    EXPECT_EQ(ran.output.find("6755"), std::string::npos) << ran.output;
    // Plain modes are set as ever.
    const Ran plain = run("chmod 700 suid && chmod u-x,o+w fmode && stat -c '%a' suid fmode");
    EXPECT_EQ(plain.output, "700\n657\n") << plain.output;
  }
};

TEST_F(TerminalJailSyscalls, NoKeyringOfTheUserIsWithinReach) { keyrings_out_of_reach(); }

TEST_F(TerminalJailSyscalls, TheKernelsListsOfKeysCannotBeRead) {
  if (!fs::exists("/proc/keys")) GTEST_SKIP() << "the kernel keeps no list of keys";
  key_lists_unreadable();
}

TEST_F(TerminalJailSyscalls, NoFileIsLeftSetuidOrSetgid) { no_set_id_file_left(); }

// Where user namespaces are missing, the filter is applied by the command's own start.
class TerminalLandlockJailSyscalls : public TerminalJailSyscalls {
 protected:
  std::shared_ptr<platform::JailProbe> jail_probe() override {
    const int abi = platform::landlock_abi_version();
    if (abi < 1) return nullptr;
    return std::make_shared<platform::JailProbe>(platform::JailSupport{platform::JailMechanism::landlock, {}, abi});
  }
  const char* no_jail_reason() override { return "the kernel offers no Landlock"; }
};

TEST_F(TerminalLandlockJailSyscalls, NoKeyringOfTheUserIsWithinReach) { keyrings_out_of_reach(); }

TEST_F(TerminalLandlockJailSyscalls, NoFileIsLeftSetuidOrSetgid) { no_set_id_file_left(); }

}  // namespace
}  // namespace quorvex::tools::terminal_jail_syscalls_test
