#include "plugins/deep_link/deep_link_plugin.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/headless/headless_backend.h"
#include "plugins/deep_link/instance_channel.h"
#include "plugins/plugin_call.h"
#include "shell/app.h"
#include "support/files.h"
#include "testing/temp_dir.h"

namespace quorvex::plugins {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::call_plugin;

const Json kSettings = Json::parse(R"({"desktop": {"schemes": ["quorvex"]}})");

TEST(DeepLinkPlugin, AnswersTheLinksTheProcessStartedWith) {
  auto plugin = make_deep_link_plugin_with(
      {{"quorvex"}, {"--flag", "quorvex://app?x=1", "https://other", "QUORVEX://app?y=2"}, {}, {}, {}});
  auto current = call_plugin(*plugin, "get_current");
  ASSERT_TRUE(current.ok);
  EXPECT_EQ(current.value, Json::array({"quorvex://app?x=1", "QUORVEX://app?y=2"}));

  auto none = make_deep_link_plugin_with({{"quorvex"}, {"--flag"}, {}, {}, {}});
  EXPECT_TRUE(call_plugin(*none, "get_current").value.is_null());

  for (const char* refused : {"register", "is_registered", "unregister"}) {
    auto outcome = call_plugin(*plugin, refused);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error(), "Command plugin:deep-link|" + std::string(refused) + " not found");
  }
  EXPECT_NE(plugin->page_script().find("deep-link://new-url"), std::string::npos);
}

// The whole road: a running application, a later start that hands its link
// over, and the event every window receives. The plugin uses the folders it
// is given and nothing else.
TEST(DeepLinkPlugin, ALaterStartsLinksReachTheWindowsAsAnEvent) {
  testing::TempDir temp;
  const fs::path socket = temp.path() / "run" / "deep-link.sock";
  const deep_link::RegistrationPaths registration{temp.path() / "data" / "applications",
                                                  temp.path() / "config" / "mimeapps.list"};

  auto backend = platform::make_headless_backend();
  platform::HeadlessBackend* headless = backend.get();
  shell::App app(std::move(backend), shell::AppIdentity{"Quorvex", "dev.quorvex.tests", "0.4.79"},
                 runtime::RuntimeOptions{1, 1});
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<shell::EventMessage> events;
  headless->set_event_sink([&](const shell::EventMessage& event) {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back(event);
    changed.notify_all();
  });
  app.add_plugin(make_deep_link_plugin(kSettings, {}, registration, socket));

  std::thread closer;
  bool forwarded = false;
  app.set_setup_hook([&](shell::App& running) {
    // Runs once the plugins started, on the main thread; the hand-over goes
    // through the socket like a second process would.
    forwarded = deep_link::send_deep_links(socket, {"quorvex://app?x=1&y=2"});
    closer = std::thread([&running, &mutex, &changed, &events] {
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, 10s, [&] { return !events.empty(); });
      }
      running.exit(0);
    });
    return Status{};
  });
  shell::WindowConfig main;
  main.label = "main";
  EXPECT_EQ(app.run({main}), 0);
  if (closer.joinable()) closer.join();

  EXPECT_TRUE(forwarded);
  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].event, "deep-link://new-url");
  EXPECT_EQ(events[0].target, "");
  EXPECT_EQ(events[0].payload, Json::array({"quorvex://app?x=1&y=2"}));

  // Starting also registered the URL handler in the given folders.
  const auto entry = read_text_file(registration.applications_dir / "quorvex-url-handler.desktop");
  ASSERT_TRUE(entry.ok()) << entry.error();
  EXPECT_NE(entry->find("MimeType=x-scheme-handler/quorvex;"), std::string::npos);
  EXPECT_NE(read_text_file(registration.mimeapps_list).value_or("").find(
                "x-scheme-handler/quorvex=quorvex-url-handler.desktop"),
            std::string::npos);
}

TEST(DeepLinkPlugin, SchemesOfRefusedSettingsAreNone) {
  EXPECT_EQ(deep_link_schemes_or_none(kSettings), std::vector<std::string>{"quorvex"});
  EXPECT_TRUE(deep_link_schemes_or_none(Json::parse(R"({"desktop": {"schemes": ["bad scheme"]}})")).empty());
  EXPECT_TRUE(deep_link_schemes_or_none(Json::array()).empty());
}

}  // namespace
}  // namespace quorvex::plugins
