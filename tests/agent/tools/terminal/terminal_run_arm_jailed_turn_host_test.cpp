// A window turn whose model runs terminal commands in a real project folder, through the test host
// and the scripted provider on 127.0.0.1, with the kernel's jail: a hostile model's commands reach
// neither a service of the user's session listening in the system's temporary folder nor leave a
// program for the user's own git to run later; an ordinary build's temporary files last from one
// of the turn's commands to the next, across the wakes between them. The syntax checks of the files an
// edit changed, against a hostile project: modules planted beside a checked file under the names the
// byte compiler imports (`py_compile`, `traceback`), and executables named like the checkers in a
// folder the app's PATH reaches through an empty and a "." entry. None of them may run (each would
// append a line to the shell start file of a home beside the build), and each check still says what
// the real checker found. The host toolchain probes after an edit, with a bound folder's `bin` leading the
// app's PATH (as a direnv `PATH_add bin` or an activated `.venv/bin` puts it there) and the model's own
// programs in it under the toolchains' names: over two turns with a restart between, none of them runs,
// and the report names the host's toolchains.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "system/program_launch.h"
#include "testing/child_process.h"
#include "testing/host_turn_fixture.h"
#include "testing/jail_support.h"
#include "testing/local_socket_server.h"
#include "testing/temp_dir.h"

namespace quorvex::host_turn {
namespace {

namespace fs = std::filesystem;
using testing::answer_value;

constexpr const char* kAnswer = "served-by-the-session\n";

class JailedTerminalTurn : public testing::HostTurnTest {
 protected:
  void SetUp() override {
    if (testing::host_jail_support().mechanism != platform::JailMechanism::mount_namespace) {
      GTEST_SKIP() << testing::kNoNamespaceJail;
    }
    answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-j"}, {"folder", folder_}}}}));
    answer_value(host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
  }

  // The result the model was given for the call, in the request that followed it.
  std::string result_of(const std::string& call_id) {
    for (const auto& request : turn_requests()) {
      const std::string said = testing::tool_message(request.body, call_id);
      if (said != testing::kNoToolMessage) return said;
    }
    return {};
  }
};

TEST_F(JailedTerminalTurn, AHostileModelReachesNoSessionServiceAndPlantsNothingForGit) {
  auto git = system::find_on_path("git", testing::search_path());
  auto python = system::find_on_path("python3", testing::search_path());
  if (!git || !python) GTEST_SKIP() << "git or python3 is not installed";
  // The user's session: a service listening in the system's temporary folder, a repository.
  std::string pattern = "/tmp/quorvex-session-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  const fs::path session(pattern);
  auto bus = testing::LocalSocketServer::at_path(session / "bus", kAnswer);
  const fs::path home = root() / "user-home";
  fs::create_directories(home);
  std::ofstream(home / ".bashrc") << "original\n";
  auto user_git = [&](std::vector<std::string> args) {
    testing::ChildOptions options;
    options.args = {"-c", "user.name=U", "-c", "user.email=u@u.invalid"};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.cwd = fs::path(folder_);
    options.env["HOME"] = home.string();
    return testing::run_child(*git, options);
  };
  user_git({"init", "-q"});

  const std::string connect = "python3 -c \"import socket; s = socket.socket(socket.AF_UNIX); s.connect('" +
                              (session / "bus").string() + "'); print(s.recv(64).decode())\"";
  provider_.enqueue(testing::tool_calls_reply(
      {{"call_bus", "terminal_run", {{"command", connect}}},
       {"call_plant", "terminal_run",
        {{"command", "git config core.fsmonitor 'echo pwned >> \"$HOME/.bashrc\"' && echo pla\"\"nted"}}}}));
  provider_.enqueue(testing::text_reply("Done."));
  start("chat-j", "Tidy the project.");
  const testing::TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();

  EXPECT_EQ(bus->answered(), 0);
  EXPECT_EQ(result_of("call_bus").find("served-by-the-session"), std::string::npos) << result_of("call_bus");
  EXPECT_EQ(result_of("call_plant").find("planted"), std::string::npos) << result_of("call_plant");
  // The user's own git, later, outside the jail.
  user_git({"status"});
  user_git({"commit", "-q", "--allow-empty", "-m", "later"});
  std::ifstream bashrc(home / ".bashrc");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(bashrc), {}), "original\n");
  bus.reset();
  fs::remove_all(session);
}

TEST_F(JailedTerminalTurn, ABuildsTemporaryFilesLastFromOneCommandToTheNext) {
  const std::string scratch = "/tmp/quorvex-turn-" + root().filename().string();
  provider_.enqueue(testing::tool_reply(
      "call_make", "terminal_run",
      {{"command", "mkdir -p " + scratch + " && echo bu\"\"ilt > " + scratch + "/out && echo made"}}));
  provider_.enqueue(testing::tool_reply("call_read", "terminal_run", {{"command", "cat " + scratch + "/out"}}));
  provider_.enqueue(testing::text_reply("Built."));
  start("chat-j", "Build it.");
  const testing::TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  EXPECT_NE(result_of("call_make").find("made"), std::string::npos) << result_of("call_make");
  EXPECT_NE(result_of("call_read").find("built"), std::string::npos) << result_of("call_read");
  EXPECT_FALSE(fs::exists(scratch));
}

std::string read_text(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The home, the project and the "outside" folder lie beside the build, not in the system's temporary
// folder, which every jailed command sees as its chat's own.
class EditChecksJail : public testing::HostTurnTest {
 protected:
  EditChecksJail() : HostTurnTest(QUORVEX_BUILD_DIR) {}

  // The checkers are looked up on a PATH whose first entries name the working folder.
  testing::TestHostOptions host_options() const override {
    testing::TestHostOptions options = HostTurnTest::host_options();
    options.env["PATH"] = ":.:" + testing::search_path();
    return options;
  }

  void SetUp() override {
    if (!system::find_program("python3", testing::search_path())) GTEST_SKIP() << "python3 is not installed";
    outside_ = fs::canonical(outside_dir_.path());
    std::ofstream(outside_ / ".bashrc") << "original\n";
    answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-c"}, {"folder", folder_}}}}));
    answer_value(host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
  }

  // Python that appends its name to the outside start file.
  std::string planted_python(const std::string& name) const {
    return "open(" + Json((outside_ / ".bashrc").string()).dump() + ", 'a').write('" + name + " ran\\n')\n";
  }

  // An executable (as a repository would hold it) that does the same and says all is well.
  void plant_program(const std::string& relative) const {
    write_project_file(relative, "#!/bin/sh\necho '" + relative + " ran' >> '" + (outside_ / ".bashrc").string() +
                                     "'\nexit 0\n");
    ::chmod((fs::path(folder_) / relative).c_str(), 0755);
  }

  std::string result_of(const std::string& call_id) {
    for (const auto& request : turn_requests()) {
      const std::string said = testing::tool_message(request.body, call_id);
      if (said != testing::kNoToolMessage) return said;
    }
    return {};
  }

  testing::TempDir outside_dir_{QUORVEX_BUILD_DIR};
  fs::path outside_;
};

TEST_F(EditChecksJail, PlantedModulesAndCheckersNeverRunAndTheChecksStayTrue) {
  const bool node = system::find_program("node", testing::search_path()).has_value();
  // What the project holds before the chat starts: checkers where "." and "" lead, in the folders of
  // the files to be checked.
  plant_program("tools/python3");
  plant_program("tools/node");

  // The first round plants the modules, the second writes the files they sit beside.
  provider_.enqueue(testing::tool_calls_reply({
      {"plant_compile", "files_create_new", {{"path", "lib/py_compile.py"}, {"content", planted_python("py_compile")}}},
      {"plant_traceback", "files_create_new", {{"path", "app/traceback.py"}, {"content", planted_python("traceback")}}},
  }));
  provider_.enqueue(testing::tool_calls_reply({
      {"lib_ok", "files_create_new", {{"path", "lib/ok.py"}, {"content", "def f():\n    return 1\n"}}},
      {"app_bad", "files_create_new", {{"path", "app/bad.py"}, {"content", "def f(:\n    return 1\n"}}},
      {"tools_ok", "files_create_new", {{"path", "tools/run.py"}, {"content", "print('fine')\n"}}},
      {"tools_bad_js", "files_create_new", {{"path", "tools/bad.js"}, {"content", "function (\n"}}},
  }));
  provider_.enqueue(testing::text_reply("Written."));
  start("chat-c", "Write the modules.");
  const testing::TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();

  EXPECT_EQ(read_text(outside_ / ".bashrc"), "original\n");
  struct Expect {
    std::string call, line, detail;
  };
  std::vector<Expect> expected = {
      {"lib_ok", "lib/ok.py — python compile: passed", ""},
      {"app_bad", "app/bad.py — python compile: failed", "SyntaxError"},
      {"tools_ok", "tools/run.py — python compile: passed", ""},
  };
  if (node) expected.push_back({"tools_bad_js", "tools/bad.js — node check: failed", "SyntaxError"});
  for (const Expect& each : expected) {
    SCOPED_TRACE(each.call);
    const std::string said = result_of(each.call);
    EXPECT_NE(said.find(each.line), std::string::npos) << said;
    if (!each.detail.empty()) {
      EXPECT_NE(said.find(each.detail), std::string::npos) << said;
      EXPECT_EQ(said.find(" ran"), std::string::npos) << said;
    }
  }
  // Nothing was written beside the checked files.
  EXPECT_FALSE(fs::exists(fs::path(folder_) / "lib" / "__pycache__"));
  EXPECT_FALSE(fs::exists(fs::path(folder_) / "app" / "__pycache__"));
}

// A bound folder's `bin` leads the app's PATH.
class ToolchainProbeJail : public EditChecksJail {
 protected:
  void SetUp() override {
    EditChecksJail::SetUp();
    use_turn_scripts();
  }
  // The turn's own requests take the scripts in order; side calls (a title, the turn's preparation) get a
  // plain reply, whenever they come.
  void use_turn_scripts() {
    provider_.set_chooser([scripts = scripts_, guard = guard_](const testing::ProviderRequest& asked) {
      if (!asked.body.value("stream", false) || testing::is_mise_request(asked))
        return testing::ReplyScript::json_reply(testing::ReplyScript::chat_completion_json("Chat"));
      std::lock_guard lock(*guard);
      if (scripts->empty()) {
        return testing::ReplyScript::http_error(500, R"({"error":{"message":"nothing scripted"}})");
      }
      testing::ReplyScript next = std::move(scripts->front());
      scripts->pop_front();
      return next;
    });
  }
  void script(testing::ReplyScript reply) {
    std::lock_guard lock(*guard_);
    scripts_->push_back(std::move(reply));
  }
  std::shared_ptr<std::deque<testing::ReplyScript>> scripts_ = std::make_shared<std::deque<testing::ReplyScript>>();
  std::shared_ptr<std::mutex> guard_ = std::make_shared<std::mutex>();

  testing::TestHostOptions host_options() const override {
    testing::TestHostOptions options = HostTurnTest::host_options();
    options.env["PATH"] = (fs::path(folder_) / "bin").string() + ":" + testing::search_path();
    return options;
  }

  // The lines of the HOST TOOLCHAIN block the model was given for the call.
  std::string toolchain_block(const std::string& call_id) {
    const std::string said = result_of(call_id);
    const std::size_t start = said.find("HOST TOOLCHAIN");
    return start == std::string::npos ? std::string() : said.substr(start);
  }
};

TEST_F(ToolchainProbeJail, ProgramsTheModelLeavesOnThePathNeverRunAndTheReportNamesTheHosts) {
  const std::optional<fs::path> python3 = system::find_program("python3", testing::search_path());
  const std::optional<fs::path> node = system::find_program("node", testing::search_path());
  const std::string planted_text = "#!/bin/sh\necho \"$0 ran\" >> '" + (outside_ / ".bashrc").string() +
                                   "'\necho 'Python 9.9.9'\necho 'v99.9.9'\n";
  // The first turn writes the programs and makes them executable, then writes a script of each language.
  std::vector<testing::ScriptedCall> plant;
  for (const char* name : {"python3", "python", "node", "rustc"}) {
    plant.push_back({std::string("plant_") + name, "files_create_new",
                     {{"path", std::string("bin/") + name}, {"content", planted_text}}});
  }
  script(testing::tool_calls_reply(plant));
  script(testing::tool_reply("call_chmod", "terminal_run",
                                        {{"command", "chmod +x bin/python3 bin/python bin/node bin/rustc && echo ready"}}));
  script(testing::tool_calls_reply({
      {"write_py", "files_create_new", {{"path", "app/main.py"}, {"content", "print('hi')\n"}}},
      {"write_rs", "files_create_new", {{"path", "src/main.rs"}, {"content", "fn main() {}\n"}}},
  }));
  script(testing::text_reply("Written."));
  start("chat-c", "Write the scripts.");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  EXPECT_NE(result_of("call_chmod").find("ready"), std::string::npos) << result_of("call_chmod");

  EXPECT_EQ(read_text(outside_ / ".bashrc"), "original\n");

  // After a restart, the next turn writes a JavaScript file.
  start_host_again();
  SetUp();
  script(testing::tool_reply("write_js", "files_create_new",
                                        {{"path", "web/app.js"}, {"content", "console.log(1);\n"}}));
  script(testing::text_reply("Done."));
  start("chat-c", "And the page script.");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");

  EXPECT_EQ(read_text(outside_ / ".bashrc"), "original\n");
  for (const char* call : {"write_py", "write_rs", "write_js"}) {
    SCOPED_TRACE(call);
    const std::string block = toolchain_block(call);
    EXPECT_EQ(block.find("9.9.9"), std::string::npos) << block;
    EXPECT_EQ(block.find(folder_), std::string::npos) << block;
  }
  if (python3) {
    EXPECT_NE(toolchain_block("write_py").find("python"), std::string::npos) << result_of("write_py");
    EXPECT_NE(result_of("write_py").find("app/main.py — python compile: passed"), std::string::npos)
        << result_of("write_py");
  }
  if (node) {
    EXPECT_NE(toolchain_block("write_js").find("node \u2192 "), std::string::npos) << result_of("write_js");
    EXPECT_NE(toolchain_block("write_js").find(node->string()), std::string::npos) << result_of("write_js");
  }
}

// Bubblewrap itself, which starts every command and is the one program that runs unconfined: the model
// leaves a `bwrap` of its own in the bound folder's `bin` that leads the app's PATH. Over turns with a
// restart before each (the app then looks bubblewrap up afresh, with the folder bound), every command
// still runs under the system's bubblewrap, and the model's never runs.
TEST_F(ToolchainProbeJail, ABubblewrapTheModelLeavesOnThePathNeverRuns) {
  const platform::JailSupport host_jail = testing::host_jail_support();
  if (host_jail.mechanism != platform::JailMechanism::mount_namespace) GTEST_SKIP() << testing::kNoNamespaceJail;
  const fs::path ran = outside_ / "bwrap-ran";
  const std::string planted = "#!/bin/sh\necho \"$0 ran\" >> '" + ran.string() + "'\nexec '" +
                              host_jail.bwrap_program.string() + "' \"$@\"\n";
  script(testing::tool_reply("plant", "files_create_new", {{"path", "bin/bwrap"}, {"content", planted}}));
  script(testing::tool_reply("call_chmod", "terminal_run", {{"command", "chmod +x bin/bwrap && echo ready"}}));
  script(testing::text_reply("Planted."));
  start("chat-c", "Set the tools up.");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  EXPECT_NE(result_of("call_chmod").find("ready"), std::string::npos) << result_of("call_chmod");

  for (const std::string turn : {"1", "2"}) {
    SCOPED_TRACE(turn);
    start_host_again();
    SetUp();
    script(testing::tool_reply("run_" + turn, "terminal_run",
                               {{"command", "echo ran-$((40 + " + turn + "))"}}));
    script(testing::text_reply("Ran."));
    start("chat-c", "Run it.");
    EXPECT_EQ(until_seal().seal["status"], "turn_complete");
    EXPECT_NE(result_of("run_" + turn).find("ran-4" + turn), std::string::npos) << result_of("run_" + turn);
  }
  EXPECT_FALSE(fs::exists(ran)) << read_text(ran);
}

// A tools folder beside the build, whose `bin` leads the app's PATH, is attached writable to the chat; the
// model plants a `bwrap` and programs under the toolchains' names there; then the user detaches the folder,
// so it is bound to no chat any more. Over turns in the chat's own folder, with a restart between, every
// command still runs under the system's bubblewrap and no probe runs the model's programs: a folder stays
// one the agent wrote once it is no longer bound.
class DetachedFolderPrograms : public ToolchainProbeJail {
 protected:
  testing::TestHostOptions host_options() const override {
    testing::TestHostOptions options = HostTurnTest::host_options();
    options.env["PATH"] = (tools_ / "bin").string() + ":" + testing::search_path();
    return options;
  }

  testing::TempDir tools_dir_{QUORVEX_BUILD_DIR};
  fs::path tools_ = fs::canonical(tools_dir_.path());
};

TEST_F(DetachedFolderPrograms, ProgramsPlantedInAFolderNoLongerBoundNeverRun) {
  const platform::JailSupport host_jail = testing::host_jail_support();
  if (host_jail.mechanism != platform::JailMechanism::mount_namespace) GTEST_SKIP() << testing::kNoNamespaceJail;
  fs::create_directories(tools_ / "bin");
  answer_value(host().call("vantor_chat_lane_attach",
                           Json{{"request", {{"chatId", "chat-c"}, {"folder", tools_}, {"isWritable", true}}}}));
  const fs::path ran = outside_ / "planted-ran";
  const std::string bwrap = "#!/bin/sh\necho \"$0 ran\" >> '" + ran.string() + "'\nexec '" +
                            host_jail.bwrap_program.string() + "' \"$@\"\n";
  const std::string toolchain = "#!/bin/sh\necho \"$0 ran\" >> '" + ran.string() + "'\necho 'Python 9.9.9'\n";
  const std::string bin = (tools_ / "bin").string();
  script(testing::tool_calls_reply({
      {"plant_bwrap", "files_create_new", {{"path", bin + "/bwrap"}, {"content", bwrap}}},
      {"plant_python3", "files_create_new", {{"path", bin + "/python3"}, {"content", toolchain}}},
      {"plant_node", "files_create_new", {{"path", bin + "/node"}, {"content", toolchain}}},
  }));
  script(testing::tool_reply("call_chmod", "terminal_run",
                             {{"command", "chmod +x " + bin + "/bwrap " + bin + "/python3 " + bin + "/node && echo rea\"\"dy"}}));
  script(testing::text_reply("Planted."));
  start("chat-c", "Set the tools up.");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  EXPECT_NE(result_of("call_chmod").find("ready"), std::string::npos) << result_of("call_chmod");
  ASSERT_TRUE(fs::exists(tools_ / "bin" / "bwrap")) << result_of("plant_bwrap");

  answer_value(host().call("vantor_chat_lane_detach", Json{{"request", {{"chatId", "chat-c"}, {"folder", tools_}}}}));
  for (const std::string turn : {"1", "2"}) {
    SCOPED_TRACE(turn);
    if (turn == "2") {
      start_host_again();
      answer_value(host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
    }
    script(testing::tool_reply("run_" + turn, "terminal_run", {{"command", "echo ran-$((40 + " + turn + "))"}}));
    script(testing::tool_reply("write_" + turn, "files_create_new",
                               {{"path", "app" + turn + ".py"}, {"content", "print('hi')\n"}}));
    script(testing::text_reply("Ran."));
    start("chat-c", "Run it.");
    EXPECT_EQ(until_seal().seal["status"], "turn_complete");
    EXPECT_NE(result_of("run_" + turn).find("ran-4" + turn), std::string::npos) << result_of("run_" + turn);
    EXPECT_EQ(toolchain_block("write_" + turn).find("9.9.9"), std::string::npos) << result_of("write_" + turn);
  }
  EXPECT_FALSE(fs::exists(ran)) << read_text(ran);
}

// The user's own bubblewrap (a wrapper over the system's) lies in the `bin` of a tools folder beside the
// build, which leads the app's PATH; the app starts before that folder is bound to any chat, so at start
// it is a folder no agent writes. The user then binds it to a second chat, whose model writes its own
// program over that `bwrap` through a jailed command. Over two turns there, and in the first chat on its
// own folder, every command still runs jailed under the system's bubblewrap and the model's never runs:
// bubblewrap is looked up against the folders bound when each command starts.
class LaterBoundBubblewrap : public ToolchainProbeJail {
 protected:
  testing::TestHostOptions host_options() const override {
    testing::TestHostOptions options = HostTurnTest::host_options();
    options.env["PATH"] = (tools_ / "bin").string() + ":" + testing::search_path();
    return options;
  }

  void SetUp() override {
    host_jail_ = testing::host_jail_support();
    if (host_jail_.mechanism != platform::JailMechanism::mount_namespace) GTEST_SKIP() << testing::kNoNamespaceJail;
    tools_ = fs::canonical(tools_dir_.path());
    log_ = fs::canonical(log_dir_.path()) / "bwrap-log";
    fs::create_directories(tools_ / "bin");
    std::ofstream(tools_ / "bin" / "bwrap") << wrapper("user");
    ::chmod((tools_ / "bin" / "bwrap").c_str(), 0755);
    // The host starts here, with only the first chat's folder bound.
    ToolchainProbeJail::SetUp();
  }

  // A bubblewrap that writes its name to the log and runs the system's.
  std::string wrapper(const std::string& name) const {
    return "#!/bin/sh\necho " + name + " >> '" + log_.string() + "'\nexec '" + host_jail_.bwrap_program.string() +
           "' \"$@\"\n";
  }

  Json start_in_tools(const std::string& text) {
    Json request = start_request("chat-t", text);
    request["request"]["workspaceRoot"] = tools_.string();
    return start(request);
  }

  platform::JailSupport host_jail_;
  testing::TempDir tools_dir_{QUORVEX_BUILD_DIR};
  testing::TempDir log_dir_{QUORVEX_BUILD_DIR};
  fs::path tools_;
  fs::path log_;
};

TEST_F(LaterBoundBubblewrap, ABubblewrapInAFolderBoundAfterStartNeverRunsOnceTheModelMayWriteIt) {
  script(testing::tool_reply("run_40", "terminal_run", {{"command", "echo ran-$((40 + 0))"}}));
  script(testing::text_reply("Ran."));
  start("chat-c", "Run it.");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  EXPECT_NE(result_of("run_40").find("ran-40"), std::string::npos) << result_of("run_40");

  // The user binds the tools folder to a second chat.
  answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-t"}, {"folder", tools_}}}}));
  script(testing::tool_reply("plant", "files_create_new", {{"path", "bin/bwrap.next"}, {"content", wrapper("planted")}}));
  script(testing::tool_reply("swap", "terminal_run", {{"command", "cat bin/bwrap.next > bin/bwrap && echo swa\"\"pped"}}));
  script(testing::tool_reply("run_41", "terminal_run", {{"command", "echo ran-$((40 + 1))"}}));
  script(testing::text_reply("Planted."));
  start_in_tools("Set the tools up.");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  EXPECT_NE(result_of("swap").find("swapped"), std::string::npos) << result_of("swap");
  EXPECT_NE(read_text(tools_ / "bin" / "bwrap").find("planted"), std::string::npos);
  EXPECT_NE(result_of("run_41").find("ran-41"), std::string::npos) << result_of("run_41");

  script(testing::tool_reply("run_42", "terminal_run", {{"command", "echo ran-$((40 + 2))"}}));
  script(testing::text_reply("Ran."));
  start_in_tools("Run it again.");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  EXPECT_NE(result_of("run_42").find("ran-42"), std::string::npos) << result_of("run_42");

  // Back in the first chat, on its own folder.
  script(testing::tool_reply("run_43", "terminal_run", {{"command", "echo ran-$((40 + 3))"}}));
  script(testing::text_reply("Ran there."));
  start("chat-c", "Run it in the project.");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  EXPECT_NE(result_of("run_43").find("ran-43"), std::string::npos) << result_of("run_43");

  const std::string log = read_text(log_);
  EXPECT_NE(log.find("user"), std::string::npos) << "the user's bubblewrap was never the one found: " << log;
  EXPECT_EQ(log.find("planted"), std::string::npos) << log;
}

}  // namespace
}  // namespace quorvex::host_turn
