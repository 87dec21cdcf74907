// The command line of the real executable (a private HOME, no display): what it prints where, and
// its exit codes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "cli/cli_invocation.h"
#include "ports/data_dirs.h"
#include "support/json.h"
#include "support/peer_proof.h"
#include "testing/child_process.h"
#include "testing/file_text.h"
#include "testing/local_http_server.h"
#include "testing/streaming_child.h"

namespace quorvex::app {
namespace {

namespace fs = std::filesystem;
using testing::ChildOptions;
using testing::run_child;

// The app's proof that it holds the session's token, for the nonce the command sends.
void serve_proof(testing::LocalHttpServer& peer, const std::string& token) {
  peer.route("GET", std::string(kPeerProofPath), [token](const testing::RecordedRequest& request, testing::HttpResponseWriter& out) {
    out.respond(200, Json{{"proof", peer_token_proof(token, request.header(kPeerProofNonceHeader))}}.dump(), "application/json");
  });
}

class QuorvexCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quorvex-cli-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = fs::canonical(pattern);
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "project");
  }
  void TearDown() override { fs::remove_all(root_); }

  // A run in the project folder with this test's own home, and no display, app folders or download page.
  ChildOptions run_options(std::vector<std::string> args) const {
    ChildOptions options;
    options.args = std::move(args);
    options.cwd = root_ / "project";
    options.env = {{"HOME", (root_ / "home").string()}, {"APPDATA", std::nullopt}, {"LOCALAPPDATA", std::nullopt},
                   {"XDG_CONFIG_HOME", std::nullopt}, {"XDG_DATA_HOME", std::nullopt},
                   {"XDG_CACHE_HOME", std::nullopt}, {"XDG_RUNTIME_DIR", std::nullopt},
                   {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt},
                   {"QUORVEX_DOWNLOAD_PAGE_URL", std::nullopt},
                   // An app the command line starts takes a port the system picks.
                   {"QUORVEX_PEER_PORTS", "0"}};
    options.timeout = std::chrono::milliseconds(20'000);
    return options;
  }

  testing::ChildResult run(std::vector<std::string> args) {
    return run_child(testing::built_program("quorvex"), run_options(std::move(args)));
  }

  fs::path root_;
};

// What one run of the executable, with no app running and no display, writes and how it ends.
struct RunCase {
  std::string name;
  std::vector<std::string> args;
  int exit_code = 0;
  std::string out;
  std::string err;
};

std::string usage() { return std::string(cli::cli_usage_text()); }
std::string error_block(const std::string& message) { return cli::cli_error_block(message); }
std::string header(const std::string& mode, const fs::path& folder) {
  return "\n  Quorvex " + mode + "  " + folder.filename().string() + "\n  " + folder.string() + "\n\n";
}

// Every way the executable is started ends in its own words and exit code, never in an abort: the
// help and version, the verbs' usage errors, a first word that is no verb, a window start without a
// display (also for the app's own addresses), and a verb whose app cannot start there.
TEST_F(QuorvexCommandLine, EveryStartEndsWithItsOwnWordsAndCode) {
  const std::string no_window = "[desktop] Quorvex cannot open its window: no display could be opened.\n";
  const std::vector<RunCase> cases = {
      {"Help", {"--help"}, 0, usage(), ""},
      {"ShortHelp", {"-h"}, 0, usage(), ""},
      {"HelpBeforeAnythingElse", {"--help", "oneshot"}, 0, usage(), ""},
      {"HelpAfterAVerb", {"handle", "-h", "fix"}, 0, usage(), ""},
      {"HelpAfterAVerbWithoutPrompt", {"oneshot", "--help"}, 0, usage(), ""},
      {"Version", {"--version"}, 0, std::string("Quorvex ") + QUORVEX_VERSION + "\n", ""},
      {"UnknownCommand", {"open", "fix"}, 2, usage(), error_block("Unknown command: open")},
      {"VerbsAreCaseSensitive", {"Handle", "fix"}, 2, usage(), error_block("Unknown command: Handle")},
      {"UnknownOption", {"-x"}, 2, usage(), error_block("Unknown option: -x")},
      {"OtherAddressesAreNoWindowStart", {"https://example.test/"}, 2, usage(),
       error_block("Unknown command: https://example.test/")},
      {"VerbAlone", {"oneshot"}, 1, usage(), error_block("A prompt is required.")},
      {"BlankPrompt", {"handle", "   "}, 1, usage(), error_block("A prompt is required.")},
      {"OptionBeforePrompt", {"handle", "-x", "fix", "it"}, 1, usage(), error_block("Unknown option: -x")},
      {"FolderWithoutPath", {"handle", "fix", "-f"}, 1, usage(), error_block("`--folder` requires a path.")},
      {"FolderPathLooksLikeAnOption", {"handle", "-f", "-x", "fix"}, 1, usage(),
       error_block("`--folder` requires a path.")},
      {"UnknownOptionBeatsHelp", {"handle", "-h", "-x"}, 1, usage(), error_block("Unknown option: -x")},
      {"WindowWithoutDisplay", {}, 69, "", no_window},
      {"AddressWithoutDisplay", {"quorvex://open?thread=1"}, 69, "", no_window},
      {"AppAddressInAnyCaseWithoutDisplay", {"QUORVEX://App"}, 69, "", no_window},
      // An address with nothing for the window is no window start: it would be handed over and do nothing.
      {"AddressWithNothingForTheWindow", {"quorvex://nonsense/x"}, 2, usage(),
       error_block("Unknown address: quorvex://nonsense/x. Quorvex opens quorvex://app and the addresses that "
                   "carry a query for it, such as quorvex://app?thread=\u2026")},
      {"AddressThatOnlyStartsLikeTheApp", {"quorvex://apple"}, 2, usage(),
       error_block("Unknown address: quorvex://apple. Quorvex opens quorvex://app and the addresses that carry a "
                   "query for it, such as quorvex://app?thread=\u2026")},
      {"VerbWhoseAppCannotStart", {"oneshot", "fix", "it"}, 1, header("oneshot", root_ / "project"),
       error_block("Quorvex desktop could not start. The app it started ended with exit code 69: it found no "
                   "display to open its window on.\n"
                   "    Run the command where Quorvex can open its window (a desktop session, with DISPLAY or "
                   "WAYLAND_DISPLAY set), or start Quorvex there first, then retry.")},
      // The folder is checked before the header: nothing is printed or started for a folder that is not one.
      {"FolderThatIsNotThere", {"oneshot", "-f", (root_ / "gone").string(), "fix"}, 1, "",
       error_block("There is no folder " + (root_ / "gone").string() + ".")},
      {"RelativeFolderThatIsNotThere", {"handle", "-f", "../gone/", "fix"}, 1, "",
       error_block("There is no folder " + (root_ / "gone").string() + ".")},
      {"FolderThatIsAFile", {"oneshot", "-f", "notes.txt", "fix"}, 1, "",
       error_block((root_ / "project" / "notes.txt").string() + " is not a folder.")},
  };
  testing::write_text(root_ / "project" / "notes.txt", "notes\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = run(c.args);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.signal_number, 0);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
}

// The help names every way to start the executable: the bare window start, the verbs, their options
// and the version.
TEST_F(QuorvexCommandLine, HelpNamesTheWindowStartAndTheVersion) {
  const auto result = run({"--help"});
  EXPECT_EQ(result.exit_code, 0);
  for (const char* line : {"  quorvex                      Open the Quorvex window\n",
                           "  quorvex oneshot <prompt>", "  --folder, -f <path>", "  --help, -h",
                           "  --version             Show the version\n"}) {
    EXPECT_NE(result.out.find(line), std::string::npos) << line;
  }
}

struct RequestCase {
  std::vector<std::string> args;
  std::string mode_word;
  fs::path folder;  // relative to the test root
  std::string answer;  // what the verb prints after the header
};

// With an instance's session published in the configuration folder, the verbs reach its peer
// server (here a scripted one on 127.0.0.1) and print its answer.
TEST_F(QuorvexCommandLine, ValidRequestsPrintTheHeaderThenTheAnswer) {
  const std::string token = "0c6e2b9a-7f41-4d3e-9b58-1a2c3d4e5f60";
  testing::LocalHttpServer peer;
  serve_proof(peer, token);
  peer.route("GET", "/v1/ready", [](const testing::RecordedRequest&, testing::HttpResponseWriter& out) {
    out.respond(200, R"({"ok":true,"peerReady":true,"providerReady":true})", "application/json");
  });
  peer.route("POST", "/v1/handle", [](const testing::RecordedRequest&, testing::HttpResponseWriter& out) {
    out.respond(200, R"({"ok":true,"threadId":"thread-7"})", "application/json");
  });
  peer.route("POST", "/v1/oneshot", [](const testing::RecordedRequest&, testing::HttpResponseWriter& out) {
    out.respond(200, R"({"ok":true,"assistantText":"Fixed.","status":"turn_complete"})", "application/json");
  });
  const fs::path session = root_ / "home" / ".config" / ports::kProductFolderName / "peer-session.json";
  testing::write_text(session, Json{{"baseUrl", peer.base_url()}, {"token", token}, {"version", 1}}.dump(2));
  ASSERT_EQ(::chmod(session.c_str(), 0600), 0);

  const auto receipt = [](const fs::path& folder) {
    return "  \u2714 Roduzazed Lite is on it.\n  Folder  " + folder.string() +
           "\n  Chat    thread-7\n\n  Come back in Quorvex when you want the result.\n\n";
  };
  fs::create_directories(root_ / "project" / "b");
  // The folder is shown and sent as the path it names, without "." and ".." steps.
  const std::vector<RequestCase> cases = {
      {{"handle", "fix", "-x", "it"}, "handle", "project", receipt(root_ / "project")},
      {{"handleit", "--", "-x", "y"}, "handle", "project", receipt(root_ / "project")},
      {{"oneshot", "-f", "a", "-f", "b", "fix"}, "oneshot", "project/b", "Fixed.\n"},
      {{"roduzazed", "--folder", "../home", "go"}, "handle", "home", receipt(root_ / "home")},
      {{"oneshot", "-f", "../project/./b/", "fix"}, "oneshot", "project/b", "Fixed.\n"},
      {{"oneshot", "-f", (root_ / "home" / ".." / "project" / "").string(), "fix"}, "oneshot", "project", "Fixed.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const auto result = run(c.args);
    const fs::path folder = root_ / c.folder;
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "\n  Quorvex " + c.mode_word + "  " + folder.filename().string() + "\n  " +
                              folder.string() + "\n\n" + c.answer);
    EXPECT_EQ(result.err, "");
    const auto requests = peer.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().header("Authorization"), "Bearer " + token);
    EXPECT_EQ(Json::parse(requests.back().body)["folder"], folder.string());
  }
}

// An app that goes away while a verb waits on it (it closed, crashed or restarted; here the peer drops
// the connection, before its answer's head or in the middle of its body) is named as the cause, with
// where to look for what it got to, never the transport's bare words.
TEST_F(QuorvexCommandLine, AnAppThatGoesAwayMidVerbIsNamedAsTheCause) {
  const std::string token = "9d2e4f6a-1b3c-4d5e-8f70-a1b2c3d4e5f6";
  testing::LocalHttpServer peer;
  serve_proof(peer, token);
  peer.route("GET", "/v1/ready", [](const testing::RecordedRequest&, testing::HttpResponseWriter& out) {
    out.respond(200, R"({"ok":true,"peerReady":true,"providerReady":true})", "application/json");
  });
  peer.route("POST", "/v1/oneshot", [](const testing::RecordedRequest&, testing::HttpResponseWriter& out) {
    out.close_abruptly();
  });
  peer.route("POST", "/v1/handle", [](const testing::RecordedRequest&, testing::HttpResponseWriter& out) {
    out.set_header("Content-Type", "application/json");
    out.set_header("Content-Length", "200");
    out.write(R"({"ok":true,)");
    out.close_abruptly();
  });
  const fs::path session = root_ / "home" / ".config" / ports::kProductFolderName / "peer-session.json";
  testing::write_text(session, Json{{"baseUrl", peer.base_url()}, {"token", token}, {"version", 1}}.dump(2));
  ASSERT_EQ(::chmod(session.c_str(), 0600), 0);

  struct Case {
    std::string verb;
    std::string opening;
    std::string ending;
  };
  const std::vector<Case> cases = {
      {"oneshot", "Quorvex stopped answering before the turn ended (",
       "). The app closed or restarted meanwhile; its window shows what the turn got to in that chat."},
      {"handle", "Quorvex stopped answering before Roduzazed Lite was under way (",
       "). The app closed or restarted meanwhile; its window shows whether the chat was handed over."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.verb);
    const auto result = run({c.verb, "fix", "it"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, header(c.verb, root_ / "project"));
    const std::string opening = "\n  \u2716 " + c.opening;
    const std::string ending = c.ending + "\n\n";
    EXPECT_EQ(result.err.rfind(opening, 0), 0u) << result.err;
    ASSERT_GE(result.err.size(), opening.size() + ending.size()) << result.err;
    EXPECT_EQ(result.err.substr(result.err.size() - ending.size()), ending) << result.err;
  }
  peer.stop();
}

// A reply printed on a terminal cannot steer it: the controls a model's text may carry (a title, a
// cleared screen, a C1 escape) show in caret notation or as their code; piped, the reply is kept
// byte for byte.
TEST_F(QuorvexCommandLine, AReplyOnATerminalCannotSteerIt) {
  const std::string token = "7a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
  const std::string reply = "Fixed.\x1b]0;pwned\x07\x1b[2J \xc2\x9b" "31m done\tok";
  testing::LocalHttpServer peer;
  serve_proof(peer, token);
  peer.route("GET", "/v1/ready", [](const testing::RecordedRequest&, testing::HttpResponseWriter& out) {
    out.respond(200, R"({"ok":true,"peerReady":true,"providerReady":true})", "application/json");
  });
  peer.route("POST", "/v1/oneshot", [&reply](const testing::RecordedRequest&, testing::HttpResponseWriter& out) {
    out.respond(200, Json{{"ok", true}, {"assistantText", reply}, {"status", "turn_complete"}}.dump(), "application/json");
  });
  // A refusal's words reach the terminal on standard error, as safely.
  peer.route("POST", "/v1/handle", [](const testing::RecordedRequest&, testing::HttpResponseWriter& out) {
    out.respond(200, Json{{"ok", false}, {"error", "Refused \x1b[31mred\x1b[0m."}}.dump(), "application/json");
  });
  const fs::path session = root_ / "home" / ".config" / ports::kProductFolderName / "peer-session.json";
  testing::write_text(session, Json{{"baseUrl", peer.base_url()}, {"token", token}, {"version", 1}}.dump(2));
  ASSERT_EQ(::chmod(session.c_str(), 0600), 0);

  const auto piped = run({"oneshot", "fix", "it"});
  EXPECT_EQ(piped.exit_code, 0) << piped.err;
  EXPECT_EQ(piped.out, header("oneshot", root_ / "project") + reply + "\n");

  // On a terminal: script(1) gives the command a pseudo-terminal and copies what it shows.
  const auto shown = run_child(
      "/usr/bin/script",
      run_options({"-qec", "exec '" + testing::built_program("quorvex").string() + "' oneshot fix it", "/dev/null"}));
  EXPECT_EQ(shown.exit_code, 0) << shown.err;
  EXPECT_NE(shown.out.find("Fixed.^[]0;pwned^G^[[2J <U+009B>31m done\tok"), std::string::npos) << shown.out;
  EXPECT_EQ(shown.out.find('\x1b'), std::string::npos) << shown.out;
  EXPECT_EQ(shown.out.find('\x07'), std::string::npos) << shown.out;

  const auto refused = run_child(
      "/usr/bin/script",
      run_options({"-qec", "exec '" + testing::built_program("quorvex").string() + "' handle fix it", "/dev/null"}));
  EXPECT_EQ(refused.exit_code, 1) << refused.err;
  EXPECT_NE(refused.out.find("Refused ^[[31mred^[[0m."), std::string::npos) << refused.out;
  EXPECT_EQ(refused.out.find('\x1b'), std::string::npos) << refused.out;
  peer.stop();
}

// An answer the command cannot write (a full disk behind the redirection, a standard output the
// shell closed) is a failure that says why, never a success whose answer nobody got: for the help and
// the version as for a verb whose turn the app ran.
TEST_F(QuorvexCommandLine, AnAnswerThatCannotBeWrittenFailsSayingWhy) {
  const std::string token = "3f9a1c2e-8b47-4d5a-a6e1-0b2c3d4e5f61";
  testing::LocalHttpServer peer;
  serve_proof(peer, token);
  peer.route("GET", "/v1/ready", [](const testing::RecordedRequest&, testing::HttpResponseWriter& out) {
    out.respond(200, R"({"ok":true,"peerReady":true,"providerReady":true})", "application/json");
  });
  peer.route("POST", "/v1/oneshot", [](const testing::RecordedRequest&, testing::HttpResponseWriter& out) {
    out.respond(200, R"({"ok":true,"assistantText":"Fixed.","status":"turn_complete"})", "application/json");
  });
  const fs::path session = root_ / "home" / ".config" / ports::kProductFolderName / "peer-session.json";
  testing::write_text(session, Json{{"baseUrl", peer.base_url()}, {"token", token}, {"version", 1}}.dump(2));
  ASSERT_EQ(::chmod(session.c_str(), 0600), 0);

  struct Case {
    std::vector<std::string> args;
    std::string redirect;
    std::string cause;
    int exit_code;
  };
  const std::vector<Case> cases = {
      {{"--version"}, ">/dev/full", "No space left on device", 1},
      {{"--help"}, ">&-", "Bad file descriptor", 1},
      {{"oneshot", "fix", "it"}, ">/dev/full", "No space left on device", 1},
      {{"oneshot", "fix", "it"}, ">&-", "Bad file descriptor", 1},
      // A usage error keeps its own code, and says both.
      {{"bogus"}, ">/dev/full", "No space left on device", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.redirect);
    const std::size_t asked = peer.requests().size();
    std::vector<std::string> args = {"-c", "exec \"$0\" \"$@\" " + c.redirect, testing::built_program("quorvex").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto result = run_child("/bin/sh", run_options(std::move(args)));
    EXPECT_EQ(result.signal_number, 0);
    EXPECT_EQ(result.exit_code, c.exit_code);
    const std::string failure = error_block("The answer could not be written to standard output: " + c.cause + ".");
    ASSERT_GE(result.err.size(), failure.size()) << result.err;
    EXPECT_EQ(result.err.substr(result.err.size() - failure.size()), failure) << result.err;
    // The verb still reached the app: its turn is the app's, whatever became of the answer.
    if (c.args[0] == "oneshot") {
      EXPECT_GT(peer.requests().size(), asked);
    }
  }
  peer.stop();
}

// Ctrl+C while a oneshot waits on the app's turn ends the command with a word that the turn goes on
// in the window, never silently; so do the other ends a waiting command meets: SIGTERM (a `timeout`
// wrapper) and SIGHUP (its terminal closed, an ssh session dropped).
TEST_F(QuorvexCommandLine, CtrlCOnAWaitingOneshotSaysTheTurnGoesOn) {
  const std::string token = "5b1d7c3e-2a94-4f60-8e17-9c0d2b3a4f51";
  testing::LocalHttpServer peer;
  serve_proof(peer, token);
  std::mutex mutex;
  std::condition_variable arrival;
  int arrived = 0;
  peer.route("GET", "/v1/ready", [](const testing::RecordedRequest&, testing::HttpResponseWriter& out) {
    out.respond(200, R"({"ok":true,"peerReady":true,"providerReady":true})", "application/json");
  });
  // The turn runs on in the app: the answer never comes before the command is interrupted.
  peer.route("POST", "/v1/oneshot", [&](const testing::RecordedRequest&, testing::HttpResponseWriter& out) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++arrived;
    }
    arrival.notify_all();
    out.pause(std::chrono::minutes(10));
  });
  const fs::path session = root_ / "home" / ".config" / ports::kProductFolderName / "peer-session.json";
  testing::write_text(session, Json{{"baseUrl", peer.base_url()}, {"token", token}, {"version", 1}}.dump(2));
  ASSERT_EQ(::chmod(session.c_str(), 0600), 0);

  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sigabbrev_np(signal_number));
    int before = 0;
    {
      std::lock_guard<std::mutex> lock(mutex);
      before = arrived;
    }
    // Started as a shell starts a command in the foreground: the signals at their default. A test
    // process run in the background of a script inherits SIGINT ignored, and the command keeps an
    // ignored signal ignored as nohup asks.
    testing::StreamingChild command(
        "env", {"--default-signal=INT,TERM,HUP", "-u", "APPDATA", "-u", "LOCALAPPDATA", "-u", "XDG_CONFIG_HOME", "-u",
                "XDG_DATA_HOME", "-u", "XDG_CACHE_HOME", "-u", "XDG_RUNTIME_DIR", "-u", "DISPLAY", "-u",
                "WAYLAND_DISPLAY", "-u", "QUORVEX_DOWNLOAD_PAGE_URL", "HOME=" + (root_ / "home").string(),
                testing::built_program("quorvex").string(), "oneshot", "-f", (root_ / "project").string(), "fix it"});
    {
      std::unique_lock<std::mutex> lock(mutex);
      ASSERT_TRUE(arrival.wait_for(lock, std::chrono::seconds(30), [&] { return arrived > before; })) << command.errors();
    }
    ASSERT_EQ(::kill(command.pid(), signal_number), 0);
    ASSERT_TRUE(command.wait_for_end());
    EXPECT_EQ(command.wait_for_exit(), 128 + signal_number);
    EXPECT_EQ(command.output(), "\n  Quorvex oneshot  project\n  " + (root_ / "project").string() + "\n\n");
    EXPECT_EQ(command.errors(),
              "\n  \u2716 Stopped waiting. A turn Quorvex already started goes on in its window, which shows the "
              "reply in that chat.\n\n");
  }
  peer.stop();
}

}  // namespace
}  // namespace quorvex::app
