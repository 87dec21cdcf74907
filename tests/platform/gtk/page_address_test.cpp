#include "platform/gtk/page_address.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace quorvex::platform::gtk {
namespace {

TEST(PageAddress, PageAddressesAreOnTheAppOrigin) {
  EXPECT_EQ(page_address("index.html"), "quorvex-app://localhost/index.html");
  EXPECT_EQ(page_address("/index.html"), "quorvex-app://localhost/index.html");
  EXPECT_EQ(page_address(""), "quorvex-app://localhost/");
}

TEST(PageAddress, AssetPathOfAddress) {
  struct Case {
    const char* address;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"quorvex-app://localhost/index.html", "/index.html"},
      {"quorvex-app://localhost/", "/index.html"},
      {"quorvex-app://localhost", "/index.html"},
      {"quorvex-app://localhost/?theme=dark", "/index.html"},
      {"quorvex-app://localhost/assets/index-BGOj5086.js", "/assets/index-BGOj5086.js"},
      {"quorvex-app://localhost/sounds/soft-chime.mp3?v=2#start", "/sounds/soft-chime.mp3"},
      {"quorvex-app://localhost/tree-sitter.wasm#x?y", "/tree-sitter.wasm"},
      {"quorvex-app://localhost/fonts/Geist%20Mono.woff2", "/fonts/Geist Mono.woff2"},
      {"QUORVEX-APP://LOCALHOST/Index.html", "/Index.html"},  // the path keeps its case
      {"quorvex-app://localhost/bad%2", std::nullopt},
      {"quorvex-app://localhost/bad%zz", std::nullopt},
      {"quorvex-app://localhost/nul%00byte", std::nullopt},
      {"quorvex-app://localhost.example/index.html", std::nullopt},
      {"quorvex-app://other/index.html", std::nullopt},
      {"https://localhost/index.html", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(asset_path_of(c.address), c.path) << c.address;
  }
}

TEST(PageAddress, NavigationStaysOnTheAppAndLocalDocuments) {
  struct Case {
    const char* address;
    bool allowed;
  };
  const Case cases[] = {
      {"quorvex-app://localhost/index.html", true},
      {"quorvex-app://localhost/index.html#/settings", true},
      {"about:blank", true},
      {"about:srcdoc", true},
      {"data:text/html,<p>x</p>", true},
      {"blob:quorvex-app://localhost/4f1c", true},
      {"https://example.com/", false},
      {"http://127.0.0.1:1420/", false},
      {"file:///etc/passwd", false},
      {"quorvex-app://elsewhere/index.html", false},
      {"quorvex://app?x=1", false},
      {"javascript:alert(1)", false},
      // An HTML preview frame shows a local file of the window's folders; the scheme checks the folders.
      {"quorvex-asset://localhost/srv/site/index.html", true},
      {"quorvex-asset://elsewhere/srv/site/index.html", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(may_navigate_to(c.address), c.allowed) << c.address;
    EXPECT_EQ(is_app_address(c.address), std::string(c.address).rfind("quorvex-app://localhost", 0) == 0)
        << c.address;
  }
}

TEST(PageAddress, LocalFileAddressesRoundTrip) {
  struct Case {
    const char* path;
    const char* address;
  };
  const Case cases[] = {
      {"/srv/site/index.html", "quorvex-asset://localhost/srv/site/index.html"},
      {"/opt/My Files/a#b?c.png", "quorvex-asset://localhost/opt/My%20Files/a%23b%3Fc.png"},
      {"/mnt/100%/x", "quorvex-asset://localhost/mnt/100%25/x"},
      {"/home/u/caf\xc3\xa9.svg", "quorvex-asset://localhost/home/u/caf%C3%A9.svg"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(local_file_address(c.path), c.address) << c.path;
    EXPECT_EQ(local_file_path_of(c.address), std::optional<std::string>(c.path)) << c.address;
  }
}

TEST(PageAddress, LocalFilePathOfRefusesOtherAddresses) {
  struct Case {
    const char* address;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"quorvex-asset://localhost/srv/a.png?v=2#x", "/srv/a.png"},
      {"QUORVEX-ASSET://LOCALHOST/srv/a.png", "/srv/a.png"},
      {"quorvex-asset://localhost", std::nullopt},
      {"quorvex-asset://localhost.evil/srv/a.png", std::nullopt},
      {"quorvex-asset://localhostsrv/a.png", std::nullopt},
      {"quorvex-app://localhost/srv/a.png", std::nullopt},
      {"quorvex-asset://localhost/srv/%00.png", std::nullopt},
      {"quorvex-asset://localhost/srv/%zz.png", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(local_file_path_of(c.address), c.path) << c.address;
}

}  // namespace
}  // namespace quorvex::platform::gtk
