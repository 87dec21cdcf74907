#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orchestrator/driver/framework_scaffold.h"
#include "orchestrator/driver/research_plan.h"

namespace quorvex::orchestrator {
namespace {

using records::stored::WorldRecon;
using Texts = std::vector<std::string>;

TEST(FrameworkScaffoldTest, SelectsOnlyTheThreeCanonicalFrameworks) {
  struct Case {
    const char* framework;
    const char* root;
    std::optional<ScaffoldChoice> expected;
  };
  const Case cases[] = {
      {" Vite-TSX ", "", ScaffoldChoice{"vite-tsx", "."}},
      {"NEXT", " apps/web ", ScaffoldChoice{"next", "apps/web"}},
      {"vite-jsx", "  ", ScaffoldChoice{"vite-jsx", "."}},
      {"vite", "web", std::nullopt},
      {"next.js", "", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const Case& c : cases) {
    WorldRecon recon;
    recon.framework = c.framework;
    recon.framework_root_path = c.root;
    EXPECT_EQ(select_scaffold_framework(recon), c.expected) << c.framework;
  }
}

TEST(FrameworkScaffoldTest, NamesTheScaffoldCommand) {
  struct Case {
    const char* framework;
    const char* root;
    bool ok;
    const char* text;
  };
  const Case cases[] = {
      {"next", "apps/web", true, "create-next-app noninteractive at apps/web"},
      {" Next ", "", true, "create-next-app noninteractive at ."},
      {"vite-jsx", "  ", true, "bake vite-jsx scaffold at ."},
      {"Vite-JSX", " web ", true, "bake Vite-JSX scaffold at web"},
      {" Remix ", "web", false, "Unknown framework scaffold: remix"},
      {"", "", false, "Unknown framework scaffold: "},
  };
  for (const Case& c : cases) {
    Result<std::string> command = framework_scaffold_command(c.framework, c.root);
    ASSERT_EQ(command.ok(), c.ok) << c.framework;
    EXPECT_EQ(command.ok() ? *command : command.error(), c.text) << c.framework;
  }
}

TEST(ResearchPlanTest, NormalisesResearchPaths) {
  EXPECT_EQ(normalize_research_paths({" ././src/app.ts ", "/src/app.ts", "../secret.txt", "src/../x", "C:/work/a.ts",
                                      "..", "   ", "a", "README.md", "readme.md", "//lib/x.ts", "\u00e9:/x", "./"}),
            (Texts{"src/app.ts", "a", "README.md", "lib/x.ts"}));
  Texts ten;
  for (int i = 0; i < 10; ++i) ten.push_back("src/f" + std::to_string(i) + ".ts");
  EXPECT_EQ(normalize_research_paths(ten), Texts(ten.begin(), ten.begin() + 8));
}

TEST(ResearchPlanTest, DedupesTrimmedTextsFoldingAsciiCaseOnly) {
  EXPECT_EQ(dedupe_trimmed_texts({"Router", "  router  ", "", " ", "\u00c9cole", "\u00e9cole", "x"}),
            (Texts{"Router", "\u00c9cole", "\u00e9cole", "x"}));
  WorldRecon recon;
  for (int i = 0; i < 9; ++i) recon.web_queries.push_back("query " + std::to_string(i));
  recon.web_queries.insert(recon.web_queries.begin() + 1, "QUERY 0");
  EXPECT_EQ(research_web_queries(recon),
            (Texts{"query 0", "query 1", "query 2", "query 3", "query 4", "query 5"}));
}

TEST(ResearchPlanTest, DecidesTheKindFlags) {
  struct Case {
    const char* name;
    bool had_sources;
    bool new_in_existing;
    bool modifying;
    Texts paths;
    Texts strings;
    ResearchPlan expected;
  };
  const Case cases[] = {
      {"empty workspace drops every list", false, true, true, {"src/a.ts"}, {"x"}, {{}, {}, true, false, false}},
      {"new in an existing repo keeps the record's modifying flag", true, true, true, {}, {}, {{}, {}, false, true, true}},
      {"new in an existing repo, not modifying", true, true, false, {"a"}, {}, {{"a"}, {}, false, true, false}},
      {"modifying said by the record", true, false, true, {}, {}, {{}, {}, false, false, true}},
      {"paths mean modifying", true, false, false, {"/a"}, {}, {{"a"}, {}, false, false, true}},
      {"one search string means modifying", true, false, false, {}, {"x"}, {{}, {"x"}, false, false, true}},
      {"nothing at all means new in the existing repo", true, false, false, {".."}, {" "}, {{}, {}, false, true, false}},
  };
  for (const Case& c : cases) {
    WorldRecon recon;
    recon.building_new_in_existing_repo = c.new_in_existing;
    recon.modifying_existing = c.modifying;
    recon.paths_to_read = c.paths;
    recon.search_repo_for_strings = c.strings;
    EXPECT_EQ(prepare_research_plan(recon, c.had_sources), c.expected) << c.name;
  }
  WorldRecon many;
  for (int i = 0; i < 10; ++i) many.search_repo_for_strings.push_back("s" + std::to_string(i));
  EXPECT_EQ(prepare_research_plan(many, true).search_repo_for_strings.size(), 8U);
}

TEST(ResearchPlanTest, RendersTheResearchNote) {
  struct Case {
    Texts paths;
    Texts strings;
    Texts queries;
    std::string expected;
  };
  const std::string sealed =
      "File bodies in your visible context are already sealed in CURRENT VERSIONS at the top of context.";
  const std::string searched = "Search strings architecture already ran (path hits sealed into CURRENT VERSIONS):";
  const Case cases[] = {
      {{}, {}, {}, ""},
      {{}, {}, {"vite config", "react router"}, "Web queries (public docs / APIs):\n1. vite config\n2. react router"},
      {{"a"}, {}, {"q"}, sealed + "\n\nWeb queries (public docs / APIs):\n1. q"},
      {{"a", "b"}, {"x", "y"}, {"q"}, sealed + "\n\n" + searched + "\n1. x\n2. y\n\nWeb queries (public docs / APIs):\n1. q"},
      {{}, {"x"}, {}, searched + "\n1. x"},
  };
  for (const Case& c : cases) EXPECT_EQ(render_prep_research_note(c.paths, c.strings, c.queries), c.expected);
}

}  // namespace
}  // namespace quorvex::orchestrator
