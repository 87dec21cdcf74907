#include "orchestrator/host/prep/scaffold_preparation.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "agent/tools/edit/scaffold_templates.h"
#include "orchestrator/host/prep/prep_host_fixture.h"
#include "testing/file_text.h"

namespace quorvex::orchestrator::host::testing {
namespace {

namespace fs = std::filesystem;
using dispatch::testing::put;

class ScaffoldPreparationTest : public PrepHostTest {
 protected:
  Result<std::string> scaffold(const std::string& framework, const std::string& target,
                               std::optional<std::string> window = std::nullopt, std::string chat = "chat-1") {
    return run<Result<std::string>>([&] {
      return prep::execute_prep_framework(services_, chat, framework, target, window);
    });
  }
};

TEST_F(ScaffoldPreparationTest, BakesTheViteTemplateIntoTheChatFolderAndReadsItBack) {
  const fs::path folder = bind_chat("chat-1");
  auto baked = scaffold("  Vite-TSX ", "");
  ASSERT_TRUE(baked.ok()) << baked.error();
  EXPECT_EQ(baked->substr(0, baked->find('\n')), "Baked vite-tsx scaffold at . (11 files).");
  const auto files = tools::wire::scaffold_salvage_text("vite-tsx", ".").value();
  for (const auto& file : files) {
    EXPECT_EQ(quorvex::testing::read_text(folder / file.path), file.content) << file.path;
    EXPECT_NE(baked->find("\n- " + file.path), std::string::npos) << file.path;
  }

  auto jsx = scaffold("vite-jsx", "apps/web");
  ASSERT_TRUE(jsx.ok()) << jsx.error();
  EXPECT_TRUE(fs::exists(folder / "apps/web/src/App.jsx"));
}

TEST_F(ScaffoldPreparationTest, RefusesAnExistingManifestButNotABlankOne) {
  const fs::path folder = bind_chat("chat-1");
  put(folder / "package.json", "  \n");
  ASSERT_TRUE(scaffold("vite-jsx", ".").ok());

  put(folder / "web/package.json", "{\"name\":\"mine\"}");
  for (const std::string framework : {"vite-jsx", "vite-tsx", "next"}) {
    auto refused = scaffold(framework, "web", "main");
    ASSERT_FALSE(refused.ok()) << framework;
    EXPECT_EQ(refused.error(),
              "Refusing to scaffold " + framework + " at web: web/package.json already exists.");
  }
  EXPECT_EQ(quorvex::testing::read_text(folder / "web/package.json"), "{\"name\":\"mine\"}");
  EXPECT_FALSE(fs::exists(folder / "web/index.html"));
}

TEST_F(ScaffoldPreparationTest, NamesTheFrameworksItCannotScaffold) {
  bind_chat("chat-1");
  struct Case {
    std::string framework;
    std::string error;
  };
  const Case cases[] = {
      {"vite", "Architecture only scaffolds vite-jsx, vite-tsx, or next (got \"vite\")."},
      {" NextJS ", "Architecture only scaffolds vite-jsx, vite-tsx, or next (got \"nextjs\")."},
      {"  ", "Architecture only scaffolds vite-jsx, vite-tsx, or next (got \"none\")."},
  };
  for (const Case& c : cases) {
    auto refused = scaffold(c.framework, ".");
    ASSERT_FALSE(refused.ok()) << c.framework;
    EXPECT_EQ(refused.error(), c.error);
  }
  auto unbound = scaffold("vite-jsx", ".", std::nullopt, "  ");
  ASSERT_FALSE(unbound.ok());
  EXPECT_EQ(unbound.error(), prep::kScaffoldNeedsThread);
}

// The target comes from the model: a folder outside the chat's folder is refused before anything is
// written or run, by every framework.
TEST_F(ScaffoldPreparationTest, RefusesATargetOutsideTheChatFolder) {
  const fs::path folder = bind_chat("chat-1");
  fs::create_directories(base_ / "elsewhere");
  fs::create_directory_symlink(base_ / "elsewhere", folder / "link-out");
  for (const std::string target : {"../elsewhere", "apps/../../elsewhere", "link-out", "link-out/web"}) {
    for (const std::string framework : {"vite-tsx", "next"}) {
      auto refused = scaffold(framework, target, "main");
      EXPECT_FALSE(refused.ok()) << framework << " " << target;
    }
  }
  EXPECT_TRUE(fs::is_empty(base_ / "elsewhere"));
  EXPECT_FALSE(prep::next_scaffold_command(folder, "../elsewhere").ok());
  auto command = prep::next_scaffold_command(folder, " apps/./site ");
  ASSERT_TRUE(command.ok()) << command.error();
  EXPECT_EQ(*command, "npx " + std::string(tools::wire::kCreateNextAppPackage) +
                          " 'apps/site' --ts --eslint --tailwind --app --src-dir --import-alias \"@/*\" --use-npm "
                          "--disable-git --no-agents-md");
}

TEST_F(ScaffoldPreparationTest, NextNeedsTheWindowTerminal) {
  bind_chat("chat-1");
  auto refused = scaffold("next", "web");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), prep::kNextNeedsTerminal);
}

}  // namespace
}  // namespace quorvex::orchestrator::host::testing
