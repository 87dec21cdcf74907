#include "plugins/deep_link/desktop_registration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/files.h"
#include "testing/temp_dir.h"

namespace quorvex::plugins::deep_link {
namespace {
namespace fs = std::filesystem;

const std::vector<std::string> kRegisteredSchemes{"quorvex"};

TEST(DesktopRegistration, QuotesTheExecutableAsDesktopEntriesRequire) {
  struct Case {
    const char* path;
    const char* exec;
  };
  const Case cases[] = {
      {"/opt/quorvex/quorvex", "/opt/quorvex/quorvex %u"},
      {"/home/a b/quorvex", "\"/home/a b/quorvex\" %u"},
      {"/home/a$b/q\"x", "\"/home/a\\\\$b/q\\\\\"x\" %u"},
      {"/home/100%/quorvex", "/home/100%%/quorvex %u"},
      {"/home/back\\slash", "\"/home/back\\\\\\\\slash\" %u"},
  };
  for (const auto& c : cases) {
    auto exec = exec_line(c.path);
    ASSERT_TRUE(exec.ok()) << c.path;
    EXPECT_EQ(*exec, c.exec) << c.path;
  }
  EXPECT_FALSE(exec_line("/home/line\nbreak").ok());
}

TEST(DesktopRegistration, WritesTheHandlerEntry) {
  auto text = desktop_entry_text("/opt/quorvex/quorvex", kRegisteredSchemes);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text,
            "[Desktop Entry]\nType=Application\nName=Quorvex\nExec=/opt/quorvex/quorvex %u\nTerminal=false\n"
            "NoDisplay=true\nMimeType=x-scheme-handler/quorvex;\n");
}

TEST(DesktopRegistration, EditsMimeappsListConservatively) {
  struct Case {
    const char* name;
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"empty", "", "[Default Applications]\nx-scheme-handler/quorvex=quorvex-url-handler.desktop\n"},
      {"other sections kept",
       "[Added Associations]\ntext/plain=gedit.desktop;\n",
       "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
       "x-scheme-handler/quorvex=quorvex-url-handler.desktop\n"},
      {"added to the existing section",
       "# mine\n[Default Applications]\ntext/html=firefox.desktop\n\n[Added Associations]\nimage/png=eog.desktop;\n",
       "# mine\n[Default Applications]\ntext/html=firefox.desktop\n"
       "x-scheme-handler/quorvex=quorvex-url-handler.desktop\n\n[Added Associations]\nimage/png=eog.desktop;\n"},
      {"another handler replaced",
       "[Default Applications]\nx-scheme-handler/quorvex=old.desktop\ntext/html=firefox.desktop\n",
       "[Default Applications]\nx-scheme-handler/quorvex=quorvex-url-handler.desktop\ntext/html=firefox.desktop\n"},
      {"already set (list form)",
       "[Default Applications]\nx-scheme-handler/quorvex=quorvex-url-handler.desktop;other.desktop;\n",
       "[Default Applications]\nx-scheme-handler/quorvex=quorvex-url-handler.desktop;other.desktop;\n"},
      {"duplicate entries dropped",
       "[Default Applications]\nx-scheme-handler/quorvex = old.desktop\nx-scheme-handler/quorvex=older.desktop\n",
       "[Default Applications]\nx-scheme-handler/quorvex=quorvex-url-handler.desktop\n"},
      {"missing final line feed", "[Default Applications]\ntext/html=firefox.desktop",
       "[Default Applications]\ntext/html=firefox.desktop\nx-scheme-handler/quorvex=quorvex-url-handler.desktop\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(with_default_scheme_handlers(c.before, kRegisteredSchemes, kHandlerDesktopFile), c.after) << c.name;
  }
}

class RegisterTest : public ::testing::Test {
 protected:
  testing::TempDir temp;
  RegistrationPaths paths{temp.path() / "data" / "applications", temp.path() / "config" / "mimeapps.list"};
  fs::path entry = paths.applications_dir / std::string(kHandlerDesktopFile);
};

TEST_F(RegisterTest, WritesBothFilesAndKeepsUnrelatedLines) {
  fs::create_directories(paths.mimeapps_list.parent_path());
  ASSERT_TRUE(write_file_atomic(paths.mimeapps_list, "[Default Applications]\ntext/html=firefox.desktop\n",
                                    static_cast<fs::perms>(0640))
                  .ok());
  ASSERT_TRUE(register_url_handler("/opt/quorvex/quorvex", kRegisteredSchemes, paths).ok());
  EXPECT_NE(read_text_file(entry).value_or("").find("MimeType=x-scheme-handler/quorvex;\n"), std::string::npos);
  EXPECT_NE(read_text_file(entry).value_or("").find("Exec=/opt/quorvex/quorvex %u\n"), std::string::npos);
  EXPECT_EQ(read_text_file(paths.mimeapps_list).value_or(""),
            "[Default Applications]\ntext/html=firefox.desktop\n"
            "x-scheme-handler/quorvex=quorvex-url-handler.desktop\n");
  struct stat info{};
  ASSERT_EQ(::stat(paths.mimeapps_list.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);  // its permissions are kept
}

TEST_F(RegisterTest, LeavesUnchangedFilesAlone) {
  ASSERT_TRUE(register_url_handler("/opt/quorvex/quorvex", kRegisteredSchemes, paths).ok());
  // Make both files read-only: a second registration must not need to write them.
  fs::permissions(entry, fs::perms::owner_read);
  fs::permissions(paths.mimeapps_list, fs::perms::owner_read);
  const auto entry_time = fs::last_write_time(entry);
  const auto list_time = fs::last_write_time(paths.mimeapps_list);
  ASSERT_TRUE(register_url_handler("/opt/quorvex/quorvex", kRegisteredSchemes, paths).ok());
  EXPECT_EQ(fs::last_write_time(entry), entry_time);
  EXPECT_EQ(fs::last_write_time(paths.mimeapps_list), list_time);
  struct stat info{};
  ASSERT_EQ(::stat(entry.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0400u);  // not replaced

  // A moved executable rewrites the entry.
  ASSERT_TRUE(register_url_handler("/usr/bin/quorvex", kRegisteredSchemes, paths).ok());
  EXPECT_NE(read_text_file(entry).value_or("").find("Exec=/usr/bin/quorvex %u"), std::string::npos);
}

TEST_F(RegisterTest, EditsALinkedMimeappsListWhereItPoints) {
  const fs::path real = temp.path() / "dotfiles" / "mimeapps.list";
  fs::create_directories(real.parent_path());
  ASSERT_TRUE(write_file_atomic(real, "[Added Associations]\n").ok());
  fs::create_directories(paths.mimeapps_list.parent_path());
  fs::create_symlink(real, paths.mimeapps_list);
  ASSERT_TRUE(register_url_handler("/opt/quorvex/quorvex", kRegisteredSchemes, paths).ok());
  EXPECT_TRUE(fs::is_symlink(paths.mimeapps_list));
  EXPECT_NE(read_text_file(real).value_or("").find("x-scheme-handler/quorvex=quorvex-url-handler.desktop"),
            std::string::npos);
}

}  // namespace
}  // namespace quorvex::plugins::deep_link
