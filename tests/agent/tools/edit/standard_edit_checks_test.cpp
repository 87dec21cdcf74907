// A file tool call wired as the app wires it runs the real checkers, in the chat's jail, on the files it
// changed; without a window's terminal to jail them in, only the checks made in process run.

#include "agent/tools/edit/standard_edit_checks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "agent/core/tool_result.h"
#include "agent/tools/edit/edit_workspace.h"
#include "agent/tools/edit/edit_tools.h"
#include "lanes/folder_bindings.h"
#include "lanes/lane_reads.h"
#include "system/program_launch.h"
#include "testing/jail_support.h"

namespace quorvex::tools::edit {
namespace {

class StandardEditChecksTest : public testing::EditWorkspaceTest {};

TEST_F(StandardEditChecksTest, ACreatedPythonFileIsCheckedByPython) {
  EditContext with_checks = context();
  terminal::TerminalHostSettings settings;
  settings.jail.probe = quorvex::testing::host_jail_probe();
  TerminalTarget target{std::nullopt, "thread-1", std::make_shared<terminal::TerminalHost>(settings), nullptr,
                        ChatConfinementSource{{"thread-1", {ws_.string(), true}, {}}, home_.app_paths(), nullptr}};
  with_checks.checks = standard_edit_checks(*lanes_, std::string("thread-1"), "/usr/bin:/bin", std::move(target));
  const auto create = [&](const std::string& path, const std::string& content) {
    return apply_edit_call(
        with_checks, ToolCall{"call-1", "files_create_new", "t-1", Json{{"path", path}, {"content", content}}},
        {});
  };

  const EditResult broken = create("broken.py", "def f(:\n    pass\n");
  ASSERT_TRUE(broken.outcome().body.contains("architectureFileChecks")) << tool_result_json(broken.outcome()).dump();
  const Json record = broken.outcome().body["architectureFileChecks"].at(0);
  EXPECT_EQ(record["status"], "failed") << record.dump();
  EXPECT_NE(record["detail"].get<std::string>().find("SyntaxError"), std::string::npos) << record.dump();

  const EditResult fine = create("fine.py", "def f():\n    pass\n");
  EXPECT_EQ(fine.outcome().body["architectureFileChecks"].at(0)["status"], "passed")
      << tool_result_json(fine.outcome()).dump();
}

TEST_F(StandardEditChecksTest, WithoutATerminalOnlyTheInProcessChecksRun) {
  EditContext with_checks = context();
  with_checks.checks = standard_edit_checks(*lanes_, std::string("thread-1"), "/usr/bin:/bin", std::nullopt);
  const auto create = [&](const std::string& path, const std::string& content) {
    return apply_edit_call(
        with_checks, ToolCall{"call-1", "files_create_new", "t-1", Json{{"path", path}, {"content", content}}},
        {});
  };
  EXPECT_FALSE(create("unchecked.py", "def f(:\n").outcome().body.contains("architectureFileChecks"));
  const EditResult json = create("broken.json", "{");
  ASSERT_TRUE(json.outcome().body.contains("architectureFileChecks")) << tool_result_json(json.outcome()).dump();
  EXPECT_EQ(json.outcome().body["architectureFileChecks"].at(0)["status"], "failed");
}

// The workspace's home out of /tmp, with a stand-in node in a folder of its own beside it.
class StandardEditChecksToolchains : public testing::EditWorkspaceTest {
 protected:
  StandardEditChecksToolchains() : EditWorkspaceTest(QUORVEX_BUILD_DIR) {
    host_bin_ = base_ / "host-bin";
  }

  // Puts a compiled node (a new file at its path) in `folder`, which prints what its version file holds.
  void write_node(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path next = folder / "node.next";
    std::filesystem::copy_file(QUORVEX_TEST_VERSION_STUB, next, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(next, folder / "node");
  }

  // What the node in `folder` (the host's unless named) answers from now on.
  void set_version(const std::string& version, const std::filesystem::path& folder = {}) {
    const std::filesystem::path at = folder.empty() ? host_bin_ : folder;
    std::filesystem::create_directories(at);
    std::ofstream(at / "node.version", std::ios::trunc) << version << "\n";
  }

  // A file tool call of chat `chat` as a turn makes it, checked as the app checks it on this search path.
  EditChecks checks_for(const std::string& chat, const std::string& search_path) {
    TerminalTarget target{std::nullopt, chat, terminal_, nullptr,
                          ChatConfinementSource{binding_of(chat), home_.app_paths(), nullptr}};
    return standard_edit_checks(*lanes_, chat, search_path, std::move(target));
  }

  records::ChatBinding binding_of(const std::string& chat) {
    for (const records::ChatBinding& binding : lanes::all_chat_bindings(lanes_->lanes())) {
      if (binding.chat_id == chat) return binding;
    }
    return {};
  }

  // The node version and path the chat's edit of a new TypeScript file reports.
  std::string reported_node(const std::string& chat, const std::string& search_path) {
    EditContext with_checks = context();
    with_checks.thread_id = chat;
    with_checks.checks = checks_for(chat, search_path);
    const std::string path = "src/file" + std::to_string(++files_) + ".ts";
    const EditResult created = apply_edit_call(
        with_checks, ToolCall{"call-1", "files_create_new", "t-1", Json{{"path", path}, {"content", "let a = 1;\n"}}},
        {});
    const Json& body = created.outcome().body;
    if (!body.contains("architectureToolchains")) return "none";
    const Json binary = body["architectureToolchains"].at(0)["binaries"].at(0);
    return binary["version"].get<std::string>() + " " + binary["path"].get<std::string>();
  }

  std::shared_ptr<terminal::TerminalHost> terminal_ = [] {
    terminal::TerminalHostSettings settings;
    settings.jail.probe = quorvex::testing::host_jail_probe();
    return std::make_shared<terminal::TerminalHost>(settings);
  }();
  std::filesystem::path host_bin_;
  int files_ = 0;
};

TEST_F(StandardEditChecksToolchains, AToolchainIsProbedAgainOnlyWhenWhatItRanChanged) {
  set_version("v20.1.0");
  write_node(host_bin_);
  const std::filesystem::path ahead = base_ / "ahead-bin";
  const std::string search_path = ahead.string() + ":" + host_bin_.string() + ":/usr/bin:/bin";
  const std::string host_node = (host_bin_ / "node").string();
  // Times that have settled: a program changed within the last two seconds is probed at every edit.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));

  // Several edits of one chat: probed at the first, kept while the program stands (what it reads has
  // changed since, which a probe would have shown).
  EXPECT_EQ(reported_node("thread-1", search_path), "20.1.0 " + host_node);
  set_version("v21.0.0");
  EXPECT_EQ(reported_node("thread-1", search_path), "20.1.0 " + host_node);
  EXPECT_EQ(reported_node("thread-1", search_path), "20.1.0 " + host_node);

  // The program replaced at its path: probed again (and at every edit until its times settle).
  write_node(host_bin_);
  EXPECT_EQ(reported_node("thread-1", search_path), "21.0.0 " + host_node);
  EXPECT_EQ(reported_node("thread-1", search_path), "21.0.0 " + host_node);
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));

  // Another chat bound to a folder of its own: its probes run in another jail, and the folders the agents
  // may write are others now, so both chats probe again; each keeps its own answer.
  const std::filesystem::path other = base_ / "other";
  std::filesystem::create_directories(other);
  ASSERT_TRUE(lanes::bind_chat_folder(lanes_->lanes(), "thread-2", other.string()).ok());
  set_version("v21.5.0");
  EXPECT_EQ(reported_node("thread-2", search_path), "21.5.0 " + host_node);
  set_version("v21.7.0");
  EXPECT_EQ(reported_node("thread-1", search_path), "21.7.0 " + host_node);
  set_version("v23.0.0");
  EXPECT_EQ(reported_node("thread-2", search_path), "21.5.0 " + host_node);
  EXPECT_EQ(reported_node("thread-1", search_path), "21.7.0 " + host_node);

  // Another search path: another answer.
  if (const std::optional<std::filesystem::path> system_node = system::find_program("node", "/usr/bin")) {
    EXPECT_NE(reported_node("thread-1", "/usr/bin:" + host_bin_.string()).find(" /usr/bin/node"), std::string::npos);
  }

  // A node put ahead of it, in a folder that a chat then binds writable: never run.
  set_version("v99.0.0", ahead);
  write_node(ahead);
  ASSERT_TRUE(lanes::bind_chat_folder(lanes_->lanes(), "thread-3", ahead.string()).ok());
  set_version("v22.0.0");
  EXPECT_EQ(reported_node("thread-1", search_path), "22.0.0 " + host_node);
}

}  // namespace
}  // namespace quorvex::tools::edit
