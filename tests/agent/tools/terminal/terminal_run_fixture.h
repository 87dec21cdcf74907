#pragma once
// What the terminal.run supervision tests share: a real workspace folder, a real terminal host of
// one window whose sessions serve "chat-1", the chat's runner, and side calls that go to a
// scripted provider on 127.0.0.1.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "agent/chat_terminal/runs/terminal_runner.h"
#include "agent/tools/terminal/terminal_run_context.h"
#include "llm/llm_task_runner.h"
#include "runtime/runtime.h"
#include "terminal/terminal_host.h"
#include "testing/local_llm_provider.h"
#include "testing/side_call_fixture.h"
#include "testing/temp_dir.h"

namespace quorvex::testing {}

// The shared helpers of quorvex::testing are reachable through this namespace too, so that
// `testing::` names them wherever this header is seen (a unity batch sees it in every later source).
namespace quorvex::dispatch::testing {
using namespace quorvex::testing;

class TerminalRunFixture : public ::testing::Test {
 protected:
  TerminalRunFixture() : workspace_(std::filesystem::canonical(folder_.path()) / "workspace") {
    std::filesystem::create_directories(workspace_);
  }
  ~TerminalRunFixture() override {
    for (const auto& summary : host_->list_chat_terminal_sessions("")) {
      (void)host_->stop_session(summary.session_id, std::nullopt);
    }
  }

  tools::TerminalTarget target() const { return {std::nullopt, "chat-1", host_, nullptr}; }
  tools::SideCallContext side(const std::string& model = "side/model") {
    return side_calls_.context(provider_.chat_url(), model);
  }

  // Writes a file (an executable one for `mode` 0755) below the workspace and gives its path.
  std::filesystem::path write(const std::string& relative, const std::string& text,
                              unsigned mode = 0644) const {
    const std::filesystem::path file = workspace_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    ::chmod(file.c_str(), mode);
    return file;
  }

  template <class T>
  T run(std::function<runtime::Task<T>()> make) {
    auto done = llm::test_support::run_llm_task<T>(runtime_, std::move(make), std::chrono::seconds(60));
    if (!done) throw std::runtime_error("the task did not finish in time");
    return std::move(*done);
  }

  // The user messages of the side calls sent so far, read as JSON.
  std::vector<Json> side_inputs() const {
    std::vector<Json> inputs;
    for (const auto& request : provider_.chat_requests()) {
      inputs.push_back(Json::parse(request.body["messages"][1]["content"].get<std::string>()));
    }
    return inputs;
  }

  quorvex::testing::TempDir folder_;
  std::filesystem::path workspace_;
  runtime::Runtime runtime_{runtime::RuntimeOptions{2, 4}};
  std::shared_ptr<terminal::TerminalHost> host_ = std::make_shared<terminal::TerminalHost>();
  quorvex::testing::LocalLlmProvider provider_;
  quorvex::testing::SideCallFixture side_calls_;
};

}  // namespace quorvex::dispatch::testing
