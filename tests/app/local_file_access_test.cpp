// The asset protocol's local files: served only from inside a window's folders.
#include "app/local_file_access.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace quorvex::app {
namespace {

namespace fs = std::filesystem;

class LocalFileAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    workspace_ = dir_.path() / "srv" / "site";
    attached_ = dir_.path() / "opt" / "assets";
    fs::create_directories(workspace_ / "img");
    fs::create_directories(attached_);
    std::ofstream(workspace_ / "img" / "logo.svg") << "<svg/>";
    std::ofstream(workspace_ / "index.html") << "<p>hi</p>";
    std::ofstream(attached_ / "photo.png") << "PNG";
    std::ofstream(dir_.path() / "secret.txt") << "secret";
    fs::create_symlink(dir_.path() / "secret.txt", workspace_ / "link-out.txt");
    fs::create_symlink(workspace_ / "index.html", workspace_ / "link-in.html");
    ::mkfifo((workspace_ / "pipe").c_str(), 0600);
  }

  std::vector<std::string> folders() const { return {workspace_.string(), attached_.string()}; }

  testing::TempDir dir_;
  ports::AppPaths app_;
  fs::path workspace_;
  fs::path attached_;
};

TEST_F(LocalFileAccess, ServesFilesOfTheFoldersWithTheirType) {
  struct Case {
    fs::path path;
    std::string body;
    std::string mime;
  };
  const std::vector<Case> cases = {
      {workspace_ / "img" / "logo.svg", "<svg/>", "image/svg+xml"},
      {workspace_ / "index.html", "<p>hi</p>", "text/html; charset=utf-8"},
      {attached_ / "photo.png", "PNG", "image/png"},
      {workspace_ / "link-in.html", "<p>hi</p>", "text/html; charset=utf-8"},
      {workspace_ / "img" / ".." / "index.html", "<p>hi</p>", "text/html; charset=utf-8"},
  };
  for (const Case& c : cases) {
    auto file = read_local_file_in_folders(app_, folders(), c.path);
    ASSERT_TRUE(file.ok()) << c.path << ": " << file.error();
    EXPECT_EQ(file->body, c.body) << c.path;
    EXPECT_EQ(file->mime_type, c.mime) << c.path;
  }
}

TEST_F(LocalFileAccess, RefusesEverythingElse) {
  const std::vector<fs::path> refused = {
      dir_.path() / "secret.txt",                    // outside every folder
      workspace_ / ".." / ".." / "secret.txt",       // climbs out
      workspace_ / "link-out.txt",                   // a link that leads out
      workspace_,                                    // the folder itself
      workspace_ / "img",                            // a folder
      workspace_ / "pipe",                           // not a regular file
      workspace_ / "missing.txt",                    // nothing there
      fs::path("img/logo.svg"),                      // not absolute
      fs::path(workspace_.string() + "-other/x"),    // a folder that only shares the prefix
  };
  for (const fs::path& path : refused) EXPECT_FALSE(read_local_file_in_folders(app_, folders(), path).ok()) << path;
  EXPECT_FALSE(read_local_file_in_folders(app_, {}, workspace_ / "index.html").ok());
}

TEST_F(LocalFileAccess, NeverServesTheAppsOwnFoldersInsideAWindowsFolder) {
  // The window's folder holds the application's data and shell folders, as a home folder does.
  app_.data = workspace_ / ".local" / "share" / "Quorvex";
  app_.shell = workspace_ / ".local" / "share" / "dev.quorvex.desktop";
  fs::create_directories(app_.data / "credentials");
  fs::create_directories(app_.shell);
  std::ofstream(app_.data / "credentials" / "provider-keys.json") << R"({"openrouter":"sk-or-v1-secret"})";
  std::ofstream(app_.shell / "mcp-servers.json") << "[]";
  fs::create_symlink(app_.data / "credentials", workspace_ / "keys");
  for (const fs::path& path : {app_.data / "credentials" / "provider-keys.json", app_.shell / "mcp-servers.json",
                               workspace_ / "keys" / "provider-keys.json"}) {
    auto file = read_local_file_in_folders(app_, folders(), path);
    ASSERT_FALSE(file.ok()) << path;
    EXPECT_NE(file.error().find("is in one of Quorvex's own folders"), std::string::npos) << file.error();
  }
  EXPECT_TRUE(read_local_file_in_folders(app_, folders(), workspace_ / "index.html").ok());
}

}  // namespace
}  // namespace quorvex::app
