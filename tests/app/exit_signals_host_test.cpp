// The signals that ask the app to end, sent to the real app (the headless test host): it ends as
// quitting does, so the peer session file it published goes with it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "support/json.h"
#include "testing/file_text.h"
#include "testing/host_test.h"
#include "testing/peer_client.h"

namespace quorvex::app {
namespace {

namespace fs = std::filesystem;
using testing::TestHostProcess;

class ExitSignals : public testing::HostTest {
 protected:
  fs::path session_file() const { return app_paths().config / "peer-session.json"; }

  // A host whose peer server has published its session.
  std::unique_ptr<TestHostProcess> published_host() const {
    auto host = start_host();
    EXPECT_TRUE(testing::wait_for_stderr(*host, "[vantor-peer] listening on ")) << host->stderr_text();
    EXPECT_TRUE(fs::exists(session_file()));
    return host;
  }

  // The same, started with `signal_number` at its default as a terminal's shell starts a program:
  // a test process run in the background of a script has SIGINT ignored, and the host would inherit
  // that and keep it ignored, as nohup asks.
  std::unique_ptr<TestHostProcess> published_host_heeding(int signal_number) const {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    struct sigaction kept {};
    EXPECT_EQ(::sigaction(signal_number, &standard, &kept), 0);
    auto host = published_host();
    ::sigaction(signal_number, &kept, nullptr);
    return host;
  }
};

struct SignalCase {
  std::string name;
  int signal_number;
  bool later_start_wrote_the_file;  // another instance's session replaced this one's meanwhile
};

TEST_F(ExitSignals, EndTheAppAsQuittingDoesAndTakeItsSessionFile) {
  const std::vector<SignalCase> cases = {
      {"Terminate", SIGTERM, false},
      {"Interrupt", SIGINT, false},
      {"HangUp", SIGHUP, false},
      {"TerminateAfterALaterStart", SIGTERM, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto host = published_host_heeding(c.signal_number);
    const std::string later = Json{{"baseUrl", "http://127.0.0.1:17850"}, {"port", 17850},
                                   {"token", "5d0c4c59-2f5e-4a8e-9d7e-0b6a1f3c2e91"}, {"version", 1}}
                                  .dump(2);
    if (c.later_start_wrote_the_file) {
      testing::write_text(session_file(), later);
      ASSERT_EQ(::chmod(session_file().c_str(), 0600), 0);
    }
    const auto ended = host->signal_and_wait(c.signal_number);
    EXPECT_FALSE(ended.timed_out);
    EXPECT_EQ(ended.signal_number, 0) << "the app ended itself";
    EXPECT_EQ(ended.exit_code, 128 + c.signal_number) << ended.err;
    if (c.later_start_wrote_the_file) {
      ASSERT_TRUE(fs::exists(session_file()));
      EXPECT_EQ(testing::read_text(session_file()), later) << "the later start's session is kept";
      fs::remove(session_file());
    } else {
      EXPECT_FALSE(fs::exists(session_file()));
    }
  }
}

// A signal the app was started with ignored (nohup) stays ignored: the app goes on.
TEST_F(ExitSignals, ASignalIgnoredAtStartStaysIgnored) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction kept {};
  ASSERT_EQ(::sigaction(SIGHUP, &ignore, &kept), 0);
  auto host = published_host();
  ::sigaction(SIGHUP, &kept, nullptr);

  ASSERT_EQ(::kill(host->pid(), SIGHUP), 0);
  EXPECT_EQ(testing::answer_value(host->call("vantor_desktop_platform")), "linux");
  EXPECT_TRUE(fs::exists(session_file()));
  const auto ended = host->close_and_wait();
  EXPECT_EQ(ended.exit_code, 0) << ended.err;
  EXPECT_FALSE(fs::exists(session_file()));
}

}  // namespace
}  // namespace quorvex::app
