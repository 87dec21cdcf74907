// The workspace map's path forms, its tree order and the one code-file rule.

#include "workspace/workspace_map_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quorvex::workspace {
namespace {

TEST(MapCodeFileRule, Cases) {
  struct Case {
    const char* path;
    bool code;
  };
  for (const Case& c : {
           Case{"/src/main.rs", true},
           Case{"src\\App.TSX", true},
           Case{"/db/schema.prisma", true},
           Case{"/api/schema.graphql", true},
           Case{"/types/x.d.ts", true},
           Case{"/scripts/run.bash", true},
           Case{"/README.md", false},
           Case{"/Makefile", false},
           Case{"/site.css", false},
           Case{"/notes.", false},
           Case{"/image.png", false},
           Case{"/data.sqlite", false},
           Case{"/lib.wasm", false},
           // Dot components, wherever they are.
           Case{"/.github/workflows/x.js", false},
           Case{"/src/.hidden.ts", false},
           Case{".eslintrc.js", false},
           // Fixture and test-data folders, in any letter case.
           Case{"/tests/fixtures/x.js", false},
           Case{"/a/TestData/x.go", false},
           Case{"/a/test-data/x.go", false},
           Case{"/a/__fixtures__/x.ts", false},
           Case{"/a/__testdata__/x.ts", false},
           Case{"/a/fixture/x.ts", true},
           // Hashed build outputs under an assets folder.
           Case{"/dist/assets/index-3f9a1c.js", false},
           Case{"/assets/chunk-ABCDEF12.mjs", false},
           Case{"/assets/vendor-abc_de.cjs", false},
           Case{"/assets/index-3f9a1.js", true},
           Case{"/assets/index.js", true},
           Case{"/assets/index-3f9a.1c.js", true},
           Case{"/src/index-3f9a1c.js", true},
           Case{"/assets/main-3f9a1c.ts", true},
           // Lockfiles.
           Case{"/yarn.lock", false},
           Case{"/web/package-lock.json", false},
           Case{"/pnpm-lock.yaml", false},
           Case{"/bun.lockb", false},
           Case{"/npm-shrinkwrap.json", false},
           Case{"", false},
           Case{"/", false},
       }) {
    EXPECT_EQ(is_map_code_file(c.path), c.code) << c.path;
  }
}

TEST(MapPathKeys, SlashDirAndParentKeys) {
  struct Case {
    const char* path;
    const char* slash;
    const char* dir;
    const char* parent;
  };
  for (const Case& c : {
           Case{"src/a.ts", "/src/a.ts", "/src/a.ts", "/src"},
           Case{"\\src\\a.ts", "/src/a.ts", "/src/a.ts", "/src"},
           Case{"///a.ts", "/a.ts", "///a.ts", "/"},
           Case{"src/", "/src/", "/src", "/src"},
           Case{"", "", "/", ""},
           Case{"///", "", "/", ""},
           Case{"/", "", "/", ""},
       }) {
    EXPECT_EQ(slash_path_key(c.path), c.slash) << c.path;
    EXPECT_EQ(slash_dir_key(c.path), c.dir) << c.path;
    EXPECT_EQ(parent_dir_key(c.path), c.parent) << c.path;
  }
}

TEST(MapPathKeys, DisplayPaths) {
  EXPECT_EQ(display_map_path("/src/a.ts", "/work/proj", false), "/src/a.ts");
  EXPECT_EQ(display_map_path("/src/a.ts", "/work/proj/", true), "/work/proj/src/a.ts");
  EXPECT_EQ(display_map_path("src/a.ts", "/work/proj", true), "/work/proj/src/a.ts");
  EXPECT_EQ(display_map_path("/", "/work/proj", true), "/work/proj");
  EXPECT_EQ(display_map_path("/", "/work/proj", false), "/");
}

TEST(MapPathKeys, DisplayPathListsDropBlankDisplays) {
  const std::vector<std::string> paths{"/src/a.ts", "", " \t", " b.ts "};
  EXPECT_EQ(collect_display_paths(paths, "/work/proj", false), (std::vector<std::string>{"/src/a.ts", " b.ts "}));
  EXPECT_EQ(collect_display_paths(paths, "/work/proj", true),
            (std::vector<std::string>{"/work/proj/src/a.ts", "/work/proj/", "/work/proj/ \t", "/work/proj/ b.ts "}));
  EXPECT_TRUE(collect_display_paths({}, "/work/proj", true).empty());
}

TEST(MapTreeOrder, RootFirstThenLowerCasedBytesPrefixFirst) {
  std::vector<std::string> keys = {"/src/b", "/Src", "/docs", "/", "/src/A", "/a_b", "/a"};
  std::stable_sort(keys.begin(), keys.end(),
                   [](const std::string& a, const std::string& b) { return tree_path_less(a, b); });
  EXPECT_EQ(keys, (std::vector<std::string>{"/", "/a", "/a_b", "/docs", "/Src", "/src/A", "/src/b"}));
  EXPECT_FALSE(tree_path_less("/", "/"));
}

TEST(MapUnlistedFolders, AreTheExpandedOnesNotListedYetWithoutTheRoot) {
  using Texts = std::vector<std::string>;
  EXPECT_EQ(collect_unlisted_dirs({"/", "/src", "/lib", "/docs", "/Lib"}, {"/lib", "/src/"}),
            (Texts{"/Lib", "/docs", "/src"}));
  EXPECT_TRUE(collect_unlisted_dirs({"/"}, {}).empty());
  EXPECT_TRUE(collect_unlisted_dirs({}, {"/a"}).empty());
}

}  // namespace
}  // namespace quorvex::workspace
