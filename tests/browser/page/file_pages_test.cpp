// Which files a page of the agent browser may open, judged where a path really leads: a bound
// folder's files and the links that stay in it, never what leaves it, what the policy hides there,
// the application's own folders (also inside a bound folder), a folder listing or a missing file.
#include "browser/page/file_pages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "testing/temp_dir.h"

namespace quorvex::browser {
namespace {

namespace fs = std::filesystem;

void put_file(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

TEST(FilePages, AFileAddressNamesALocalPath) {
  const struct {
    const char* url;
    std::optional<std::string> path;
  } cases[] = {
      {"file:///srv/site/index.html", "/srv/site/index.html"},
      {"FILE:///srv/a.html", "/srv/a.html"},
      {"file://localhost/srv/a%20b.html", "/srv/a b.html"},
      {"file://LOCALHOST/srv/a.html", "/srv/a.html"},
      {"file:///srv/a.html?x=1#top", "/srv/a.html"},
      {"file:/srv/a.html", "/srv/a.html"},
      {"file:///srv/%2e%2e/etc/passwd", "/srv/../etc/passwd"},
      {"file:///srv/100%", "/srv/100%"},
      {"file://server/share/a.html", std::nullopt},
      {"file:///srv/a%00.html", std::nullopt},
      {"file:relative.html", std::nullopt},
      {"https://a.test/a.html", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto path = file_url_path(c.url);
    EXPECT_EQ(path ? std::optional<std::string>(path->string()) : std::nullopt, c.path) << c.url;
  }
}

TEST(FilePages, OnlyTheBoundFoldersFilesOpenLessWhatIsHiddenAndTheAppsOwn) {
  quorvex::testing::TempDir dir;
  const fs::path bound = dir.path() / "project";
  const fs::path outside = dir.path() / "outside";
  put_file(bound / "index.html", "<title>index</title>");
  put_file(bound / "sub" / "page.html", "page");
  put_file(bound / "private" / "token.txt", "hidden");
  put_file(bound / "appdata" / "keys.json", "{}");
  put_file(outside / "secret.txt", "secret");
  put_file(dir.path() / "app" / "credentials.json", "{}");
  fs::create_symlink(outside / "secret.txt", bound / "link-out.txt");
  fs::create_symlink("index.html", bound / "link-in.html");
  fs::create_symlink(bound / "private" / "token.txt", bound / "link-hidden.txt");
  fs::create_symlink(outside, bound / "outside-folder");
  const FilePageRules rules{FilePageAccess{{bound}, {bound / "private"}}, {dir.path() / "app", bound / "appdata"}};

  const auto own_folder_text = [](const fs::path& path) {
    return "`" + path.string() + "` is in one of Quorvex's own folders (its settings, keys and stores), which no tool "
           "or command may reach.";
  };
  const std::string outside_text = " is outside this chat's folders: the agent browser opens files only inside them.";
  const struct {
    fs::path path;
    std::string refusal;  // empty: it opens
  } cases[] = {
      {bound / "index.html", ""},
      {bound / "sub" / ".." / "index.html", ""},
      {bound / "link-in.html", ""},
      {bound / "sub" / "page.html", ""},
      {bound / "link-out.txt", (bound / "link-out.txt").string() + outside_text},
      {bound / "outside-folder" / "secret.txt", (bound / "outside-folder" / "secret.txt").string() + outside_text},
      {bound / ".." / "outside" / "secret.txt", (bound / ".." / "outside" / "secret.txt").string() + outside_text},
      {outside / "secret.txt", (outside / "secret.txt").string() + outside_text},
      {"/etc/passwd", "/etc/passwd" + outside_text},
      {"index.html", "index.html" + outside_text},
      {bound / "private" / "token.txt", (bound / "private" / "token.txt").string() + " is hidden from the agent."},
      {bound / "link-hidden.txt", (bound / "link-hidden.txt").string() + " is hidden from the agent."},
      {dir.path() / "app" / "credentials.json", own_folder_text(dir.path() / "app" / "credentials.json")},
      {bound / "appdata" / "keys.json", own_folder_text(bound / "appdata" / "keys.json")},
      {bound / "sub", (bound / "sub").string() + " is a folder: the agent browser opens files, not folder listings."},
      {bound, bound.string() + " is a folder: the agent browser opens files, not folder listings."},
      {bound / "missing.html", "No such file: " + (bound / "missing.html").string()},
  };
  for (const auto& c : cases) {
    const Status checked = check_file_page(rules, c.path);
    EXPECT_EQ(checked.ok() ? std::string() : checked.error(), c.refusal) << c.path;
  }
  // Bound to no folder, a chat's pages open no file.
  EXPECT_FALSE(check_file_page(FilePageRules{}, bound / "index.html").ok());
}

TEST(FilePages, AnOpenedFileIsReadWithTheTypeOfItsName) {
  quorvex::testing::TempDir dir;
  put_file(dir.path() / "index.html", "<p>hi</p>");
  put_file(dir.path() / "app.mjs", "export {}");
  put_file(dir.path() / "notes.unknown", "text");
  const FilePageRules rules{FilePageAccess{{dir.path()}, {}}, {}};
  const struct {
    const char* name;
    const char* bytes;
    std::optional<std::string> mime;
  } cases[] = {
      {"index.html", "<p>hi</p>", "text/html; charset=utf-8"},
      {"app.mjs", "export {}", "text/javascript"},
      {"notes.unknown", "text", std::nullopt},
  };
  for (const auto& c : cases) {
    auto read = read_file_page(rules, dir.path() / c.name);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->bytes, c.bytes) << c.name;
    EXPECT_EQ(read->mime, c.mime) << c.name;
  }
}

}  // namespace
}  // namespace quorvex::browser
