// Unpacking the blueprints archive: every file lands directly in the deposit
// folder; unsafe names, links and oversize archives are refused.

#include "glimmerod/blueprint_unpack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "glimmerod/files_below.h"
#include "glimmerod/zip_fixture.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace quorvex::glimmerod {
namespace {
namespace fs = std::filesystem;
using testing::make_zip;
using testing::ZipFixtureEntry;

constexpr std::uint64_t kRoomy = std::uint64_t{1} << 20;

struct NameCase {
  const char* stored;
  std::optional<std::string> file_name;  // none: a folder entry
  bool refused = false;
};

TEST(GlimmerodBlueprintNames, EntriesLandUnderTheirFinalNameOrAreRefused) {
  const std::vector<NameCase> cases = {
      {"OVERVIEW.md", "OVERVIEW.md"},
      {"docs/api/a.md", "a.md"},
      {"docs\\api\\b.md", "b.md"},
      {"./c.md", "c.md"},
      {"x/./y//d.md", "d.md"},
      {"docs/", std::nullopt},
      {"docs\\", std::nullopt},
      {"", std::nullopt, true},
      {".", std::nullopt, true},
      {"./", std::nullopt},
      {"../a.md", std::nullopt, true},
      {"docs/../../a.md", std::nullopt, true},
      {"notes..md", std::nullopt, true},
      {"..", std::nullopt, true},
      {"/a.md", std::nullopt, true},
      {"\\a.md", std::nullopt, true},
      {"/etc/passwd", std::nullopt, true},
      {"C:", std::nullopt, true},
      {"C:x.md", std::nullopt, true},
      {"c:/windows/x.md", std::nullopt, true},
      {"d/\xff.md", std::nullopt, true},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(std::string("stored \"") + c.stored + "\"");
    auto name = blueprint_entry_file_name(c.stored);
    if (c.refused) {
      ASSERT_FALSE(name.ok());
      std::string shown = c.stored;
      for (char& ch : shown) ch = ch == '\\' ? '/' : ch;
      EXPECT_EQ(name.error(), "glimmerod.analyze: refused unsafe zip path: " + shown);
      continue;
    }
    ASSERT_TRUE(name.ok()) << name.error();
    EXPECT_EQ(*name, c.file_name);
  }
}

class GlimmerodBlueprintUnpack : public ::testing::Test {
 protected:
  // Writes an archive of the entries and unpacks it into a fresh deposit folder inside the workspace.
  Status unpack(const std::vector<ZipFixtureEntry>& entries, std::uint64_t max_bytes = kRoomy) {
    const fs::path archive = scratch_.path() / "blueprints.zip";
    std::ofstream(archive, std::ios::binary) << make_zip(scratch_.path(), entries);
    fs::create_directories(deposit());
    return read_glimmerod_blueprints(archive, deposit(), max_bytes);
  }
  fs::path deposit() const { return work_.path() / "ws" / "_glimmerod_blueprints"; }

  quorvex::testing::TempDir work_;
  quorvex::testing::TempDir scratch_;
};

TEST_F(GlimmerodBlueprintUnpack, WritesEveryFileFlatInTheFolder) {
  Status unpacked = unpack({{"OVERVIEW.md", "# Overview\n"},
                            {"docs/", ""},
                            {"docs/api/a.md", "first a"},
                            {"x/b.md", "b"},
                            {"y/a.md", "second a"}});
  ASSERT_TRUE(unpacked.ok()) << unpacked.error();
  EXPECT_EQ(testing::files_below(deposit()),
            (std::map<std::string, std::string>{
                {"OVERVIEW.md", "# Overview\n"}, {"a.md", "second a"}, {"b.md", "b"}}));
}

TEST_F(GlimmerodBlueprintUnpack, UnsafeEntriesAreRefusedAndNothingLandsOutsideTheFolder) {
  struct Case {
    const char* name;
    ZipFixtureEntry entry;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"parent", {"../escaped.md", "x"}, "glimmerod.analyze: refused unsafe zip path: ../escaped.md"},
      {"deep parent",
       {"docs/../../escaped.md", "x"},
       "glimmerod.analyze: refused unsafe zip path: docs/../../escaped.md"},
      {"absolute", {"/tmp/escaped.md", "x"}, "glimmerod.analyze: refused unsafe zip path: /tmp/escaped.md"},
      {"drive", {"C:\\escaped.md", "x"}, "glimmerod.analyze: refused unsafe zip path: C:/escaped.md"},
      {"link", {"link.md", "../../outside.md", true}, "glimmerod.analyze: refused link zip entry: link.md"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(work_.path() / "ws");
    Status unpacked = unpack({{"first.md", "kept"}, c.entry, {"last.md", "never"}});
    ASSERT_FALSE(unpacked.ok());
    EXPECT_EQ(unpacked.error(), c.error);
    // The entries before the refused one stay; nothing after it and nothing outside is written.
    EXPECT_EQ(testing::files_below(work_.path()),
              (std::map<std::string, std::string>{{"ws/_glimmerod_blueprints/first.md", "kept"}}));
  }
}

TEST_F(GlimmerodBlueprintUnpack, AnEntryNeverWritesThroughALinkInTheFolder) {
  fs::create_directories(deposit());
  const fs::path outside = work_.path() / "outside.md";
  std::ofstream(outside) << "precious";
  fs::create_symlink(outside, deposit() / "a.md");
  Status unpacked = unpack({{"a.md", "overwritten"}});
  ASSERT_FALSE(unpacked.ok());
  EXPECT_TRUE(unpacked.error().starts_with("glimmerod.analyze: create a.md: ")) << unpacked.error();
  EXPECT_EQ(quorvex::testing::read_text(outside), "precious");
}

TEST_F(GlimmerodBlueprintUnpack, OversizeContentIsRefusedWithAClearError) {
  Status unpacked = unpack({{"a.md", std::string(3000, 'a')}, {"b.md", std::string(3000, 'b')}}, 4096);
  ASSERT_FALSE(unpacked.ok());
  EXPECT_EQ(unpacked.error(),
            "glimmerod.analyze: the blueprint zip is too large: its files exceed 4 KiB once unpacked");
  EXPECT_FALSE(fs::exists(deposit() / "b.md"));
}

TEST_F(GlimmerodBlueprintUnpack, ArchivesThatCannotBeReadFailWithTheirStep) {
  fs::create_directories(deposit());
  Status missing = read_glimmerod_blueprints(scratch_.path() / "missing.zip", deposit(), kRoomy);
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().starts_with("glimmerod.analyze: open blueprint zip: ")) << missing.error();
  std::ofstream(scratch_.path() / "text.zip") << "this is not an archive";
  Status garbage = read_glimmerod_blueprints(scratch_.path() / "text.zip", deposit(), kRoomy);
  ASSERT_FALSE(garbage.ok());
  EXPECT_TRUE(garbage.error().starts_with("glimmerod.analyze: read blueprint zip: ")) << garbage.error();
}

}  // namespace
}  // namespace quorvex::glimmerod
