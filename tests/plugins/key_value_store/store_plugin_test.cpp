#include "plugins/key_value_store/store_plugin.h"

#include <gtest/gtest.h>

#include "plugins/plugin_call.h"
#include "plugins/plugins.h"
#include "support/files.h"
#include "testing/temp_dir.h"

namespace quorvex::plugins {
namespace {
namespace fs = std::filesystem;
using test::call_plugin;

class StorePluginTest : public ::testing::Test {
 protected:
  Json ok(std::string_view command, Json args) {
    auto outcome = call_plugin(*plugin, command, std::move(args));
    EXPECT_TRUE(outcome.answered && outcome.ok) << command << ": " << outcome.error();
    return outcome.value;
  }
  std::string error(std::string_view command, Json args) {
    auto outcome = call_plugin(*plugin, command, std::move(args));
    EXPECT_TRUE(outcome.answered && !outcome.ok) << command << " succeeded: " << outcome.value.dump();
    return outcome.error();
  }

  testing::TempDir temp;
  std::unique_ptr<shell::Plugin> plugin = make_store_plugin_in(temp.path());
};

TEST_F(StorePluginTest, RoundTripsThroughTheCommands) {
  EXPECT_TRUE(ok("get_store", {{"path", "gateway.json"}}).is_null());
  const Json rid = ok("load", {{"path", "gateway.json"}, {"options", {{"autoSave", false}}}});
  ASSERT_TRUE(rid.is_number_unsigned());
  EXPECT_EQ(ok("load", {{"path", "./gateway.json"}}), rid);  // the same file is one store
  EXPECT_EQ(ok("get_store", {{"path", "gateway.json"}}), rid);

  EXPECT_TRUE(ok("set", {{"rid", rid}, {"key", "enabled"}, {"value", true}}).is_null());
  EXPECT_TRUE(ok("set", {{"rid", rid}, {"key", "device"}, {"value", {{"name", "Linux"}}}}).is_null());
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "device"}}), Json::array({{{"name", "Linux"}}, true}));
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "nope"}}), Json::array({nullptr, false}));
  EXPECT_EQ(ok("has", {{"rid", rid}, {"key", "enabled"}}), true);
  EXPECT_EQ(ok("keys", {{"rid", rid}}), Json::array({"enabled", "device"}));
  EXPECT_EQ(ok("values", {{"rid", rid}}), Json::array({true, {{"name", "Linux"}}}));
  EXPECT_EQ(ok("entries", {{"rid", rid}}), Json::parse(R"([["enabled",true],["device",{"name":"Linux"}]])"));
  EXPECT_EQ(ok("length", {{"rid", rid}}), 2);
  EXPECT_FALSE(fs::exists(temp.path() / "gateway.json"));
  ok("save", {{"rid", rid}});
  EXPECT_EQ(Json::parse(read_text_file(temp.path() / "gateway.json").value()),
            Json::parse(R"({"enabled":true,"device":{"name":"Linux"}})"));

  EXPECT_EQ(ok("delete", {{"rid", rid}, {"key", "enabled"}}), true);
  EXPECT_EQ(ok("delete", {{"rid", rid}, {"key", "enabled"}}), false);
  ok("reload", {{"rid", rid}});
  EXPECT_EQ(ok("has", {{"rid", rid}, {"key", "enabled"}}), true);
  ok("clear", {{"rid", rid}});
  EXPECT_EQ(ok("length", {{"rid", rid}}), 0);
  ok("reset", {{"rid", rid}});
  EXPECT_EQ(ok("length", {{"rid", rid}}), 0);
}

TEST_F(StorePluginTest, SavesAutomaticallyByDefault) {
  const Json rid = ok("load", {{"path", "prefs/window.json"}, {"options", {{"defaults", {{"zoom", 1}}}}}});
  ok("set", {{"rid", rid}, {"key", "theme"}, {"value", "flexoki"}});
  EXPECT_EQ(Json::parse(read_text_file(temp.path() / "prefs" / "window.json").value()),
            Json::parse(R"({"zoom":1,"theme":"flexoki"})"));
}

TEST_F(StorePluginTest, RefusesPathsOutsideTheDataFolder) {
  for (const char* path : {"../escape.json", "/tmp/escape.json", "a/../../escape.json", ""}) {
    const std::string message = error("load", {{"path", path}});
    EXPECT_EQ(message.rfind("invalid store path", 0), 0u) << path << ": " << message;
    EXPECT_EQ(error("get_store", {{"path", path}}).rfind("invalid store path", 0), 0u) << path;
  }
  EXPECT_FALSE(fs::exists(temp.path().parent_path() / "escape.json"));
}

TEST_F(StorePluginTest, RefusesBadCalls) {
  const Json rid = ok("load", {{"path", "s.json"}});
  struct Case {
    const char* command;
    Json args;
    const char* error;
  };
  const Case cases[] = {
      {"load", Json::object(), "missing required key path"},
      {"load", {{"path", 3}}, "invalid type for key path"},
      {"load", {{"path", "x.json"}, {"options", {{"autoSave", "on"}}}},
       "invalid store options: autoSave must be a boolean or a number"},
      {"set", {{"key", "k"}}, "missing required key rid"},
      {"set", {{"rid", 999}, {"key", "k"}}, "store with rid 999 is not loaded"},
      {"set", {{"rid", rid}}, "missing required key key"},
      {"get", {{"rid", rid}, {"key", 1}}, "invalid type for key key"},
      {"close", {{"rid", rid}}, "Command plugin:store|close not found"},
  };
  for (const auto& c : cases) EXPECT_EQ(error(c.command, c.args), c.error) << c.command << " " << c.args.dump();
}

TEST_F(StorePluginTest, PageScriptAttachesTheStoreInterface) {
  const std::string script = plugin->page_script();
  EXPECT_NE(script.find("q.store ="), std::string::npos);
  EXPECT_NE(script.find("'plugin:store|'"), std::string::npos);
}

TEST(StorePluginFactory, NeedsTheApplicationsDataFolder) {
  auto plugin = make_store_plugin();
  EXPECT_EQ(plugin->name(), "store");
  auto outcome = call_plugin(*plugin, "load", {{"path", "gateway.json"}});
  ASSERT_TRUE(outcome.answered);
  EXPECT_EQ(outcome.error(), "the store plugin has not started");
}

}  // namespace
}  // namespace quorvex::plugins
