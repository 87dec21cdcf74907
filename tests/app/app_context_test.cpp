#include "app/app_context.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "assets/embedded_assets.h"
#include "assets/updater_key.h"
#include "support/base64.h"

namespace quorvex::app {
namespace {

AppContext built(const std::optional<std::string>& update_endpoint = std::nullopt) {
  auto context = build_app_context(update_endpoint);
  EXPECT_TRUE(context.ok()) << context.error();
  return context.ok() ? std::move(context).value() : AppContext{};
}

TEST(AppContextTest, IdentityValues) {
  AppContext context = built();
  const ApplicationConfig& config = context.config;
  EXPECT_EQ(config.product_name, "Quorvex");
  EXPECT_EQ(config.main_binary_name, "Quorvex");
  EXPECT_EQ(config.version, "0.4.79");
  EXPECT_EQ(config.identifier, "dev.quorvex.desktop");
  EXPECT_EQ(config.dev_server_url, "http://127.0.0.1:1420/");
  EXPECT_EQ(config.frontend_dist, "../dist");
  EXPECT_EQ(config.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                                    "icons/icon.icns", "icons/icon.ico"}));
  EXPECT_EQ(config.deep_link_settings, Json::parse(R"({"desktop":{"schemes":["quorvex"]}})"));
  EXPECT_EQ(context.asset_count, assets::embedded_assets().size());
  EXPECT_EQ(context.window_icon.width, 16);
  EXPECT_EQ(context.window_icon.rgba.size(), 1024u);
}

TEST(AppContextTest, MainWindow) {
  const shell::WindowConfig window = built().config.main_window;
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.title, "Quorvex");
  EXPECT_EQ(window.page, "index.html");
  EXPECT_EQ(window.width, 1584);
  EXPECT_EQ(window.height, 990);
  EXPECT_EQ(window.min_width, 980);
  EXPECT_EQ(window.min_height, 680);
  EXPECT_TRUE(window.resizable);
  EXPECT_TRUE(window.visible);
  EXPECT_TRUE(window.focused);
  EXPECT_EQ(window.background, (shell::Rgba{0x0B, 0x0B, 0x0A, 0xFF}));
}

TEST(AppContextTest, PackageIdentity) {
  const PackageIdentity package = built().package;
  EXPECT_EQ(package.name, "Quorvex");
  EXPECT_EQ(package.authors, "Quorvex");
  EXPECT_EQ(package.description, "Quorvex desktop shell");
  EXPECT_EQ(package.package_name, "quorvex-desktop");
  EXPECT_EQ(package.version.major, 0);
  EXPECT_EQ(package.version.minor, 4);
  EXPECT_EQ(package.version.patch, 79);
  EXPECT_EQ(package.version.pre_release, "");
  EXPECT_EQ(package.version.build_metadata, "");
}

TEST(AppContextTest, UpdaterSettingsAskOnlyTheUpdateService) {
  const Json updater = built().config.updater_settings;
  EXPECT_EQ(updater.at("dangerousInsecureTransportProtocol"), true);
  EXPECT_EQ(updater.at("endpoints"),
            Json::array({"https://updates.quorvex.dev/api/desktop/updates/{{target}}/{{arch}}/{{current_version}}"}));
  EXPECT_EQ(updater.at("pubkey"), std::string(assets::updater_public_key()));
  EXPECT_EQ(updater.at("windows"), Json::parse(R"({"installMode":"passive"})"));
  EXPECT_EQ(updater.size(), 4u);
}

TEST(AppContextTest, UpdaterKeyIsEmptyOrAMinisignKeyFile) {
  // base64 of "untrusted comment: ...\n<key line>\n": 152 characters.
  std::string_view key = assets::updater_public_key();
  if (!key.empty()) {
    EXPECT_EQ(key.size(), 152u);
  }
}

TEST(AppContextTest, TheOverrideReplacesTheUpdateService) {
  {
    const Json endpoints = built("https://updates.example.test/").config.updater_settings.at("endpoints");
    EXPECT_EQ(endpoints, Json::array({"https://updates.example.test/api/desktop/updates/{{target}}/{{arch}}/{{current_version}}"}));
  }
  {
    EXPECT_EQ(update_service_address(std::string("")).value_or(""), "https://updates.quorvex.dev");
    EXPECT_EQ(update_service_address(std::nullopt).value_or(""), "https://updates.quorvex.dev");
  }
}

TEST(AppContextTest, PlainHttpMayReplaceTheUpdateServiceOnlyOnThisComputer) {
  for (const char* value : {"http://127.0.0.1:4310", "http://localhost:4310/", "http://[::1]:4310"}) {
    auto context = build_app_context(std::string(value));
    ASSERT_TRUE(context.ok()) << value << ": " << context.error();
    std::string expected = value;
    if (expected.back() == '/') expected.pop_back();
    EXPECT_EQ(context->config.updater_settings.at("endpoints")[0],
              expected + "/api/desktop/updates/{{target}}/{{arch}}/{{current_version}}");
  }
}

TEST(AppContextTest, AnUpdateServiceWithoutTlsIsRefused) {
  for (const char* value : {"http://updates.example.test", "updates.example.test", "https://", "ftp://x",
                            "http://127.0.0.1.example.test", "http://user@127.0.0.1:4310", "http://"}) {
    auto context = build_app_context(std::string(value));
    ASSERT_FALSE(context.ok()) << value;
    EXPECT_EQ(context.error(), "QUORVEX_UPDATE_ENDPOINT must be an https:// address");
  }
}

// base64 of a minisign public key file: a comment line, then base64("Ed" || key id || key).
std::string public_key_file(std::string_view comment, std::size_t key_bytes = 42) {
  std::string key_line = "Ed" + std::string(key_bytes - 2, '\x07');
  return base64_encode("untrusted comment: " + std::string(comment) + "\n" + base64_encode(key_line) + "\n");
}

TEST(AppContextTest, TheUpdateKeyIsTheBuiltInOneUnlessTheSettingNamesAnother) {
  const std::string test_key = public_key_file("minisign public key 0707070707070707");
  struct Case {
    const char* name;
    std::optional<std::string> setting;
    std::string pubkey;
  };
  const Case cases[] = {
      {"unset", std::nullopt, std::string(assets::updater_public_key())},
      {"blank", std::string("  "), std::string(assets::updater_public_key())},
      {"a key of its own", test_key, test_key},
      {"the same with white space around it", " " + test_key + "\n", test_key},
  };
  for (const Case& c : cases) {
    auto context = build_app_context(std::nullopt, c.setting);
    ASSERT_TRUE(context.ok()) << c.name << ": " << context.error();
    EXPECT_EQ(context->config.updater_settings.at("pubkey"), c.pubkey) << c.name;
  }
}

TEST(AppContextTest, AnUpdateKeyThatIsNoMinisignKeyIsRefused) {
  const std::string refusals[] = {
      "not base64!",
      base64_encode("a text, not a key file"),
      public_key_file("too short", 40),
      base64_encode("untrusted comment: x\n" + base64_encode("RW" + std::string(40, '\x07')) + "\n"),
  };
  for (const std::string& key : refusals) {
    auto context = build_app_context(std::nullopt, key);
    ASSERT_FALSE(context.ok()) << key;
    EXPECT_EQ(context.error(), "QUORVEX_UPDATE_PUBLIC_KEY must be the base64 text of a minisign public key file");
  }
}

TEST(SemanticVersionTest, ParsesWellFormedVersions) {
  struct Case {
    const char* text;
    int major, minor, patch;
    const char* pre;
    const char* build;
  };
  const Case cases[] = {
      {"0.4.79", 0, 4, 79, "", ""},
      {"1.0.0-rc.1", 1, 0, 0, "rc.1", ""},
      {"1.2.3+build.7", 1, 2, 3, "", "build.7"},
      {"10.20.30-alpha-2.0+exp.sha-5114f85", 10, 20, 30, "alpha-2.0", "exp.sha-5114f85"},
      {"1.0.0+001", 1, 0, 0, "", "001"},
  };
  for (const Case& c : cases) {
    auto version = parse_semantic_version(c.text);
    ASSERT_TRUE(version.ok()) << c.text << ": " << version.error();
    EXPECT_EQ(version->major, c.major) << c.text;
    EXPECT_EQ(version->minor, c.minor) << c.text;
    EXPECT_EQ(version->patch, c.patch) << c.text;
    EXPECT_EQ(version->pre_release, c.pre) << c.text;
    EXPECT_EQ(version->build_metadata, c.build) << c.text;
  }
}

TEST(SemanticVersionTest, RefusesMalformedVersions) {
  for (const char* text : {"", "0.4", "0.4.79.1", "v0.4.79", "00.4.79", "0.04.79", "0.4.x", "0.4.79-",
                           "0.4.79+", "0.4.79-01", "0.4.79-a..b", "0.4.79-é", "1..2", " 0.4.79", "0.4.-1",
                           "99999999999.0.0"}) {
    auto version = parse_semantic_version(text);
    EXPECT_FALSE(version.ok()) << '"' << text << '"';
    if (!version.ok()) {
      EXPECT_EQ(version.error(), "invalid version \"" + std::string(text) + "\"");
    }
  }
}

}  // namespace
}  // namespace quorvex::app
