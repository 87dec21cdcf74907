#include "plugins/updater/updater_plugin.h"

#include <gtest/gtest.h>

#include <future>

#include "platform/headless/headless_backend.h"
#include "plugins/plugin_call.h"
#include "plugins/plugins.h"
#include "plugins/updater/minisign_signer.h"
#include "shell/app.h"
#include "support/files.h"
#include "testing/local_http_server.h"
#include "testing/temp_dir.h"

namespace quorvex::plugins {
namespace {
namespace fs = std::filesystem;
using quorvex::testing::HttpResponseWriter;
using quorvex::testing::LocalHttpServer;
using quorvex::testing::RecordedRequest;
using test::call_plugin;

const std::string kOldBuild = "old build";
const std::string kNewBuild = "new build 0.5.0";

class UpdaterPluginTest : public ::testing::Test {
 protected:
  UpdaterPluginTest() {
    executable = temp.path() / "quorvex";
    EXPECT_TRUE(write_file_atomic(executable, kOldBuild, static_cast<fs::perms>(0755)).ok());
    serve_package(kNewBuild);
    serve_version("0.5.0");
  }

  // Routes hold copies: what the server threads read is handed over under the server's lock.
  void serve_package(const std::string& bytes) {
    server.route("GET", "/pkg", [bytes](const RecordedRequest&, HttpResponseWriter& out) {
      out.respond(200, bytes, "application/octet-stream");
    });
  }

  void serve_version(const std::string& version) {
    Json manifest = {{"version", version},
                     {"notes", "Notes"},
                     {"pub_date", "2026-02-03T04:05:06Z"},
                     {"url", server.url("/pkg")},
                     {"signature", signer.release_signature_base64(kNewBuild, "pkg", version)}};
    server.route("GET", "/update", [manifest](const RecordedRequest&, HttpResponseWriter& out) {
      out.respond(200, manifest.dump(), "application/json");
    });
  }

  UpdaterPluginOptions options() const {
    UpdaterPluginOptions out;
    out.settings.endpoints = {server.url("/update")};
    out.settings.pubkey = signer.public_key_base64();
    out.settings.dangerous_insecure_transport = true;
    out.environment.current_version = "0.4.79";
    out.environment.executable = executable;
    out.run_blocking = [](std::function<void()> work) { work(); };
    return out;
  }

  std::string executable_content() const { return read_text_file(executable).value_or("?"); }

  testing::TempDir temp;
  fs::path executable;
  updater::test::MinisignSigner signer;
  LocalHttpServer server;  // last: it stops before what its routes use goes away
};

TEST_F(UpdaterPluginTest, ChecksThenDownloadsAndInstalls) {
  auto plugin = make_updater_plugin_with(options());
  auto checked = call_plugin(*plugin, "check", Json{{"headers", Json::array({Json::array({"X-Probe", "1"})})},
                                                    {"timeout", 15000}});
  ASSERT_TRUE(checked.ok) << checked.error();
  ASSERT_TRUE(checked.value.is_object()) << checked.value.dump();
  EXPECT_EQ(checked.value["version"], "0.5.0");
  EXPECT_EQ(checked.value["currentVersion"], "0.4.79");
  EXPECT_EQ(checked.value["date"], "2026-02-03T04:05:06Z");
  EXPECT_EQ(checked.value["body"], "Notes");
  EXPECT_EQ(server.requests().front().header("X-Probe"), "1");
  const Json rid = checked.value["rid"];

  auto installed = call_plugin(*plugin, "download_and_install", Json{{"rid", rid}});
  ASSERT_TRUE(installed.ok) << installed.error();
  EXPECT_TRUE(installed.value.is_null());
  EXPECT_EQ(executable_content(), kNewBuild);
}

TEST_F(UpdaterPluginTest, InstallNeedsAVerifiedDownload) {
  serve_package(kNewBuild + " (tampered)");
  auto plugin = make_updater_plugin_with(options());
  auto checked = call_plugin(*plugin, "check");
  ASSERT_TRUE(checked.ok) << checked.error();
  const Json rid = checked.value["rid"];

  auto early = call_plugin(*plugin, "install", Json{{"rid", rid}});
  ASSERT_FALSE(early.ok);
  EXPECT_EQ(early.error(), "the update has not been downloaded");

  auto downloaded = call_plugin(*plugin, "download", Json{{"rid", rid}});
  ASSERT_FALSE(downloaded.ok);
  EXPECT_NE(downloaded.error().find("signature verification failed"), std::string::npos) << downloaded.error();
  auto install = call_plugin(*plugin, "install", Json{{"rid", rid}});
  EXPECT_FALSE(install.ok);
  EXPECT_EQ(executable_content(), kOldBuild);
}

TEST_F(UpdaterPluginTest, AnswersNullWhenUpToDate) {
  serve_version("0.4.79");
  auto plugin = make_updater_plugin_with(options());
  auto checked = call_plugin(*plugin, "check");
  ASSERT_TRUE(checked.ok) << checked.error();
  EXPECT_TRUE(checked.value.is_null());
}

TEST_F(UpdaterPluginTest, RefusesBadArguments) {
  auto plugin = make_updater_plugin_with(options());
  struct Case {
    const char* command;
    Json args;
    const char* error;
  };
  const Case cases[] = {
      {"download", Json::object(), "missing required key rid"},
      {"install", Json{{"rid", "1"}}, "invalid type for key rid"},
      {"install", Json{{"rid", 77}}, "update with rid 77 not found"},
      {"check", Json{{"headers", 5}}, "invalid type for key headers"},
      {"check", Json{{"headers", Json::array({Json::array({"only-name"})})}}, "invalid headers: expected [name, value] pairs"},
      {"check", Json{{"timeout", "soon"}}, "invalid type for key timeout"},
      {"register", Json::object(), "Command plugin:updater|register not found"},
  };
  for (const auto& c : cases) {
    auto outcome = call_plugin(*plugin, c.command, c.args);
    ASSERT_TRUE(outcome.answered) << c.command;
    EXPECT_FALSE(outcome.ok) << c.command;
    EXPECT_EQ(outcome.error(), c.error) << c.command << " " << c.args.dump();
  }
}

TEST_F(UpdaterPluginTest, RunsOnTheApplicationsBlockingPool) {
  auto opts = options();
  opts.run_blocking = nullptr;
  shell::App app(platform::make_headless_backend(), shell::AppIdentity{"Quorvex", "dev.quorvex.tests", "0.4.79"},
                 runtime::RuntimeOptions{1, 1});
  app.add_plugin(make_updater_plugin_with(std::move(opts)));

  auto answer = std::make_shared<std::promise<shell::Answer>>();
  auto future = answer->get_future();
  shell::InvokeCall call;
  call.command = "plugin:updater|check";
  call.window_label = "main";
  call.responder = shell::Responder([answer](shell::Answer a) { answer->set_value(std::move(a)); });
  app.dispatch(std::move(call));
  ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  const shell::Answer received = future.get();
  ASSERT_TRUE(received.ok) << received.json_text;
  EXPECT_EQ(Json::parse(received.json_text)["version"], "0.5.0");
}

TEST(UpdaterPluginFactory, UnusableSettingsNeverUpdate) {
  auto plugin = make_updater_plugin(Json::object(), "0.4.79");
  EXPECT_EQ(plugin->name(), "updater");
  auto checked = call_plugin(*plugin, "check");
  ASSERT_TRUE(checked.answered);
  EXPECT_FALSE(checked.ok);
  EXPECT_NE(plugin->page_script().find("plugin:updater|"), std::string::npos);
}

}  // namespace
}  // namespace quorvex::plugins
