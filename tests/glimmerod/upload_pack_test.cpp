// Packing the workspace for the analysis service: the kept files, as fixed
// ZIP entries, and the errors for nothing to pack and for too much.

#include "glimmerod/upload_pack.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "glimmerod/zip_fixture.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace quorvex::glimmerod {
namespace {
namespace fs = std::filesystem;
using testing::read_zip;
using testing::zip_names;

constexpr std::uint64_t kRoomyLimits = std::uint64_t{1} << 20;

void put_packed(const fs::path& file, const std::string& bytes = "x") {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(GlimmerodUploadPack, PacksTheKeptFilesAsFixedDeflateEntries) {
  quorvex::testing::TempDir work;
  quorvex::testing::TempDir scratch;
  const fs::path root = work.path();
  put_packed(root / "src/main.cpp", "int main() { return 0; }\n");
  put_packed(root / "README.md", std::string(5000, 'a'));
  put_packed(root / "docs/Überblick.md", "grüß\n");
  put_packed(root / "empty.txt", "");
  put_packed(root / ".env", "TOKEN=secret\n");
  put_packed(root / ".env.local", "TOKEN=secret\n");
  put_packed(root / ".github/workflows/ci.yml", "on: push\n");
  put_packed(root / ".gitignore", "dist-local/\n");
  put_packed(root / "dist-local/bundle.js", "x");
  put_packed(root / "id_rsa", "-----BEGIN OPENSSH PRIVATE KEY-----\n");
  put_packed(root / "deploy/server.key", "key");
  put_packed(root / "_glimmerod_blueprints/OVERVIEW.md", "old");
  const fs::path archive = scratch.path() / "upload.zip";

  Status packed = pack_glimmerod_upload(root, archive, kRoomyLimits);
  ASSERT_TRUE(packed.ok()) << packed.error();
  const auto entries = read_zip(quorvex::testing::read_text(archive));
  EXPECT_EQ(sorted(zip_names(entries)),
            (std::vector<std::string>{"README.md", "docs/Überblick.md", "empty.txt", "src/main.cpp"}));
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(entry.method, ZIP_CM_DEFLATE);
    EXPECT_EQ(entry.system, ZIP_OPSYS_UNIX);
    EXPECT_EQ(entry.mode, 0100644u);
    EXPECT_EQ(entry.modified.tm_year, 80);
    EXPECT_EQ(entry.modified.tm_mon, 0);
    EXPECT_EQ(entry.modified.tm_mday, 1);
    EXPECT_EQ(entry.modified.tm_hour, 0);
    EXPECT_EQ(entry.modified.tm_min, 0);
    EXPECT_EQ(entry.data, quorvex::testing::read_text(root / entry.name));
  }
}

TEST(GlimmerodUploadPack, NothingKeptFailsAndLeavesNoArchive) {
  quorvex::testing::TempDir work;
  quorvex::testing::TempDir scratch;
  put_packed(work.path() / ".env", "A=1\n");
  put_packed(work.path() / "node_modules/x/index.js");
  put_packed(work.path() / "cert.pem");
  const fs::path archive = scratch.path() / "upload.zip";
  Status packed = pack_glimmerod_upload(work.path(), archive, kRoomyLimits);
  ASSERT_FALSE(packed.ok());
  EXPECT_EQ(packed.error(), "glimmerod.analyze: no files to analyze after excludes.");
  EXPECT_FALSE(fs::exists(archive));
}

TEST(GlimmerodUploadPack, FilesBeyondTheLimitFailWithAClearError) {
  quorvex::testing::TempDir work;
  quorvex::testing::TempDir scratch;
  put_packed(work.path() / "a.txt", std::string(600, 'a'));
  put_packed(work.path() / "b.txt", std::string(600, 'b'));
  const fs::path archive = scratch.path() / "upload.zip";
  Status packed = pack_glimmerod_upload(work.path(), archive, 1024);
  ASSERT_FALSE(packed.ok());
  EXPECT_TRUE(packed.error().starts_with(
      "glimmerod.analyze: the workspace is too large to analyze: the files to upload exceed 1 KiB"))
      << packed.error();
  EXPECT_TRUE(pack_glimmerod_upload(work.path(), archive, 1200).ok());
}

TEST(GlimmerodUploadPack, UnreadableFileFailsNamingIt) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  quorvex::testing::TempDir work;
  quorvex::testing::TempDir scratch;
  put_packed(work.path() / "locked.txt", "x");
  fs::permissions(work.path() / "locked.txt", fs::perms::none);
  Status packed = pack_glimmerod_upload(work.path(), scratch.path() / "upload.zip", kRoomyLimits);
  ASSERT_FALSE(packed.ok());
  EXPECT_EQ(packed.error(), "glimmerod.analyze: open locked.txt: Permission denied");
}

}  // namespace
}  // namespace quorvex::glimmerod
