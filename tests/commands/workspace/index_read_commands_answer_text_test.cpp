// The answer texts of the index read commands as the window receives them: the members of each
// record in their stated order (a host test reads answers back as sorted JSON and cannot tell).

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>

#include "app/shell_ports.h"
#include "brain/history_stores.h"
#include "commands/dispatch_invoke.h"
#include "lanes/chat_lane_host.h"
#include "lanes/folder_bindings.h"
#include "platform/headless/headless_backend.h"
#include "ports/app_paths.h"
#include "ports/app_settings.h"
#include "registry/app_registry.h"
#include "shell/app.h"
#include "support/json.h"
#include "testing/temp_data_home.h"
#include "workspace/concern_snapshot_cache.h"
#include "workspace/file_mutations.h"
#include "workspace/index_build.h"

namespace quorvex::commands {
namespace {
namespace fs = std::filesystem;

class IndexReadAnswerText : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = std::make_unique<shell::App>(platform::make_headless_backend(),
                                        shell::AppIdentity{"Quorvex", "dev.quorvex.tests", "0.0.0",
                                                           home_.start_environment().desktop_data_home},
                                        runtime::RuntimeOptions{2, 2});
    auto ports = app::manage_shell_ports(*app_);
    app_->state().manage(std::make_shared<ports::AppPaths>(home_.app_paths()));
    app_->state().manage(std::make_shared<ports::AppSettings>());
    lanes_ = std::make_shared<lanes::ChatLaneHost>(lanes::PersistedLanes{}, home_.app_paths());
    lanes_->attach(ports, &app_->runtime());
    registry_ = std::make_shared<registry::AppRegistry>(home_.app_paths());
    app_->state().manage(registry_);
    app_->state().manage(lanes_);
    app_->state().manage(std::make_shared<brain::HistoryStores>());
    app_->state().manage(std::make_shared<workspace::ConcernSnapshotCache>());
    shell::WindowConfig main;
    main.label = "main";
    ASSERT_TRUE(app_->create_window(main).ok());

    root_ = fs::canonical(home_.path()) / "proj";
    fs::create_directories(root_ / "src");
    std::ofstream(root_ / "src/a.ts") << "one\ntwo\n";
    (*registry_->lock_windows_or_fatal())["main"].workspace_root = root_;
    auto store = workspace::index_store_file(home_.app_paths(), root_);
    ASSERT_TRUE(store.ok()) << store.error();
    ASSERT_TRUE(workspace::ensure_workspace_index(root_, *store).ok());
    ASSERT_TRUE(lanes::bind_chat_folder(lanes_->lanes(), "chat", root_.string()).ok());
  }
  void TearDown() override { app_->runtime().shutdown(); }

  // The answer's JSON text.
  std::string answer_text(const std::string& command, const Json& args) {
    auto answered = std::make_shared<std::promise<shell::Answer>>();
    auto answer = answered->get_future();
    shell::InvokeCall call;
    call.command = command;
    call.args = args;
    call.window_label = "main";
    call.app = app_.get();
    call.responder = shell::Responder([answered](shell::Answer a) { answered->set_value(std::move(a)); });
    EXPECT_TRUE(dispatch_invoke(call));
    if (answer.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return "<no answer>";
    shell::Answer got = answer.get();
    EXPECT_TRUE(got.ok) << got.json_text;
    return got.json_text;
  }

  quorvex::testing::TempDataHome home_;
  std::unique_ptr<shell::App> app_;
  std::shared_ptr<lanes::ChatLaneHost> lanes_;
  std::shared_ptr<registry::AppRegistry> registry_;
  fs::path root_;
};

TEST_F(IndexReadAnswerText, MembersInTheirStatedOrder) {
  const std::string record = answer_text("vantor_load_workspace_file_mise", Json{{"path", "src/a.ts"}});
  const OrderedJson parsed = OrderedJson::parse(record);
  std::string keys;
  for (const auto& [key, value] : parsed.items()) keys += key + " ";
  EXPECT_EQ(
      keys,
      "byteCount contentFingerprint contentSha256 indexedAt language lineCount mise parseStatus path summary "
      "units ");
  EXPECT_EQ(answer_text("vantor_largest_code_files", Json::object()),
            R"([{"path":"/src/a.ts","size":8,"lineCount":2}])");
  EXPECT_EQ(answer_text("vantor_ranked_files", Json{{"query", "nothing matches"}}),
            R"({"core":[],"styles":[],"peripheryCount":0})");
  const std::string trees = answer_text("vantor_lane_file_tree", Json{{"threadId", "chat"}});
  EXPECT_EQ(trees.rfind(R"([{"folder":")" + root_.string() + R"(","isWritable":true,"tree":{"tree":[)", 0),
            0u)
      << trees;
  const std::string map = answer_text("vantor_mint_lane_workspace_map", Json{{"threadId", "chat"}});
  EXPECT_EQ(map.rfind(R"({"workspaceFileTree":")", 0), 0u) << map;
  EXPECT_NE(map.find(R"(","workspaceHasSourceFiles":true,"likelyRelevantPaths":[]})"), std::string::npos)
      << map;
}

}  // namespace
}  // namespace quorvex::commands
