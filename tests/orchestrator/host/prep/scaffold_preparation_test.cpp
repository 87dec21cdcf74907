#include "orchestrator/host/prep/scaffold_preparation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "orchestrator/host/prep/scaffold_templates.h"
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
  const auto files = prep::scaffold_salvage_text("vite-tsx", ".").value();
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
  EXPECT_EQ(*command, "npx " + std::string(prep::kCreateNextAppPackage) +
                          " 'apps/site' --ts --eslint --tailwind --app --src-dir --import-alias \"@/*\" --use-npm "
                          "--disable-git --no-agents-md");
}

// The Next.js generator is run as the window's terminal runs it, by a stand-in npx first on the
// application's PATH: it records how it was called and where, and writes the manifest unless the
// target says otherwise. Nothing is downloaded.
class NextScaffoldTest : public ScaffoldPreparationTest {
 protected:
  void SetUp() override {
    const fs::path bin = base_ / "fake-bin";
    fs::create_directories(bin);
    const std::string calls = (base_ / "npx-calls.txt").string();
    put(bin / "npx",
        "#!/bin/sh\n"
        "{ pwd; printf '%s\\n' \"$@\"; } >> '" + calls + "'\n"
        "case \"$2\" in\n"
        "  no-manifest) exit 0 ;;\n"
        "  silent-failure) exit 3 ;;\n"
        "  loud-failure) echo 'npm error could not resolve'; exit 1 ;;\n"
        "esac\n"
        "mkdir -p \"$2\" && printf '{\"name\":\"site\"}\\n' > \"$2/package.json\"\n"
        "echo \"Success! Created $2\"\n");
    fs::permissions(bin / "npx", fs::perms::owner_all);
    services_->turn_services.tools.search_path = bin.string() + ":/usr/bin:/bin";
  }

  std::vector<std::string> npx_calls() {
    std::vector<std::string> lines;
    std::istringstream text(quorvex::testing::read_text(base_ / "npx-calls.txt"));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(NextScaffoldTest, RunsThePinnedGeneratorInTheChatFolderAndChecksTheManifest) {
  const fs::path folder = bind_chat("chat-1");
  auto made = scaffold("  NEXT ", " apps/site ", "main");
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_EQ(*made, "Success! Created apps/site");
  EXPECT_EQ(quorvex::testing::read_text(folder / "apps/site/package.json"), "{\"name\":\"site\"}\n");
  const std::vector<std::string> expected = {folder.string(),
                                             std::string(prep::kCreateNextAppPackage),
                                             "apps/site",
                                             "--ts",
                                             "--eslint",
                                             "--tailwind",
                                             "--app",
                                             "--src-dir",
                                             "--import-alias",
                                             "@/*",
                                             "--use-npm",
                                             "--disable-git",
                                             "--no-agents-md"};
  EXPECT_EQ(npx_calls(), expected);

  // A second run finds the manifest and runs nothing.
  auto again = scaffold("next", "apps/site", "main");
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "Refusing to scaffold next at apps/site: apps/site/package.json already exists.");
  EXPECT_EQ(npx_calls().size(), expected.size());
}

// A blank target is the chat's folder itself; a target with an apostrophe reaches the generator whole.
TEST_F(NextScaffoldTest, TheTargetReachesTheGeneratorAsOneArgument) {
  const fs::path folder = bind_chat("chat-1");
  auto here = scaffold("next", "  ", "main");
  ASSERT_TRUE(here.ok()) << here.error();
  EXPECT_EQ(*here, "Success! Created .");
  EXPECT_TRUE(fs::exists(folder / "package.json"));
  auto quoted = scaffold("next", "it's site", "main");
  ASSERT_TRUE(quoted.ok()) << quoted.error();
  EXPECT_TRUE(fs::exists(folder / "it's site/package.json"));
  const std::vector<std::string> calls = npx_calls();
  ASSERT_EQ(calls.size(), 26u);
  EXPECT_EQ(calls[2], ".");
  EXPECT_EQ(calls[15], "it's site");
}

TEST_F(NextScaffoldTest, AnUnfinishedRunIsReportedByItsOutputElseItsStatus) {
  bind_chat("chat-1");
  struct Case {
    std::string target;
    std::string error;
  };
  const Case cases[] = {
      {"no-manifest", "create-next-app reported success but no-manifest/package.json is missing."},
      {"loud-failure", "npm error could not resolve"},
      {"silent-failure", "Next.js scaffold did not complete (status=failed, exit=Some(3))."},
  };
  for (const Case& c : cases) {
    auto failed = scaffold("next", c.target, "main");
    ASSERT_FALSE(failed.ok()) << c.target;
    EXPECT_EQ(failed.error(), c.error) << c.target;
  }
}

TEST_F(ScaffoldPreparationTest, NextNeedsTheWindowTerminal) {
  bind_chat("chat-1");
  auto refused = scaffold("next", "web");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), prep::kNextNeedsTerminal);
}

}  // namespace
}  // namespace quorvex::orchestrator::host::testing
