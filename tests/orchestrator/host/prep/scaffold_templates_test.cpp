// The baked Vite scaffolds, the scaffold path join, and the pinned, confined Next.js generator command.

#include "orchestrator/host/prep/scaffold_templates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/json.h"
#include "testing/temp_dir.h"

namespace quorvex::orchestrator::host::prep {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> paths_of(const std::vector<ScaffoldFile>& files) {
  std::vector<std::string> paths;
  for (const ScaffoldFile& file : files) paths.push_back(file.path);
  return paths;
}

const ScaffoldFile& file_named(const std::vector<ScaffoldFile>& files, const std::string& path) {
  for (const ScaffoldFile& file : files) {
    if (file.path == path) return file;
  }
  ADD_FAILURE() << "no file " << path;
  return files.front();
}

TEST(ScaffoldTemplates, KindsAndFileOrder) {
  auto tsx = scaffold_salvage_text("  VITE-TSX ", "web/");
  ASSERT_TRUE(tsx.ok());
  EXPECT_EQ(paths_of(*tsx),
            (std::vector<std::string>{"web/package.json", "web/vite.config.ts", "web/tsconfig.json",
                                      "web/tsconfig.app.json", "web/tsconfig.node.json", "web/index.html",
                                      "web/src/main.tsx", "web/src/App.tsx", "web/src/index.css",
                                      "web/src/vite-env.d.ts", "web/.gitignore"}));
  auto jsx = scaffold_salvage_text("vite-jsx", ".");
  ASSERT_TRUE(jsx.ok());
  EXPECT_EQ(paths_of(*jsx),
            (std::vector<std::string>{"package.json", "vite.config.js", "index.html", "src/main.jsx",
                                      "src/App.jsx", "src/index.css", ".gitignore"}));

  struct Refused {
    std::string kind;
    std::string error;
  };
  for (const Refused& c :
       {Refused{"vite-ts", "Architecture only bakes vite-jsx and vite-tsx scaffolds (got \"vite-ts\")."},
        Refused{"  ", "Architecture only bakes vite-jsx and vite-tsx scaffolds (got \"none\")."},
        Refused{"Next", "Architecture only bakes vite-jsx and vite-tsx scaffolds (got \"next\")."}}) {
    auto refused = scaffold_salvage_text(c.kind, "web");
    ASSERT_FALSE(refused.ok()) << c.kind;
    EXPECT_EQ(refused.error(), c.error);
  }
}

TEST(ScaffoldTemplates, JoinsRelativePaths) {
  struct Case {
    std::string base, relative, joined;
  };
  const Case cases[] = {
      {"web/", "package.json", "web/package.json"},
      {".", "package.json", "package.json"},
      {"", "package.json", "package.json"},
      {"/", "package.json", "package.json"},
      {" apps\\web\\ ", "src/main.tsx", "apps/web/src/main.tsx"},
      {"app", "/src/main.tsx", "app/src/main.tsx"},
      {"app", "//a\\b", "app/a\\b"},
  };
  for (const Case& c : cases) EXPECT_EQ(join_relative_path(c.base, c.relative), c.joined) << c.base;
}

TEST(ScaffoldTemplates, PackageJsonContents) {
  const auto jsx = scaffold_salvage_text("vite-jsx", "").value();
  const std::string& jsx_package = file_named(jsx, "package.json").content;
  EXPECT_EQ(jsx_package,
            "{\n"
            "  \"dependencies\": {\n"
            "    \"react\": \"^19.0.0\",\n"
            "    \"react-dom\": \"^19.0.0\"\n"
            "  },\n"
            "  \"devDependencies\": {\n"
            "    \"@vitejs/plugin-react\": \"^4.3.4\",\n"
            "    \"vite\": \"^6.0.0\"\n"
            "  },\n"
            "  \"name\": \"app\",\n"
            "  \"private\": true,\n"
            "  \"scripts\": {\n"
            "    \"build\": \"vite build\",\n"
            "    \"dev\": \"vite\",\n"
            "    \"preview\": \"vite preview\"\n"
            "  },\n"
            "  \"type\": \"module\",\n"
            "  \"version\": \"0.0.0\"\n"
            "}\n");

  const auto tsx = salvage_project_scaffold("");
  const Json package = parse_json(file_named(tsx, "package.json").content).value();
  EXPECT_EQ(package["scripts"]["build"], "tsc -b && vite build");
  EXPECT_EQ(package["devDependencies"]["typescript"], "~5.7.0");
  EXPECT_EQ(package["devDependencies"]["@types/react-dom"], "^19.0.0");
  EXPECT_EQ(
      file_named(tsx, "tsconfig.json").content,
      "{\n  \"files\": [],\n  \"references\": [\n    {\n      \"path\": \"./tsconfig.app.json\"\n    },\n"
      "    {\n      \"path\": \"./tsconfig.node.json\"\n    }\n  ]\n}\n");
  const Json app = parse_json(file_named(tsx, "tsconfig.app.json").content).value();
  EXPECT_EQ(app["compilerOptions"].size(), 17u);
  EXPECT_EQ(app["compilerOptions"]["jsx"], "react-jsx");
  EXPECT_EQ(app["include"], Json::array({"src"}));
  const Json node = parse_json(file_named(tsx, "tsconfig.node.json").content).value();
  EXPECT_EQ(node["compilerOptions"].size(), 15u);
  EXPECT_FALSE(node["compilerOptions"].contains("useDefineForClassFields"));
  EXPECT_EQ(node["compilerOptions"]["lib"], Json::array({"ES2023"}));
  EXPECT_EQ(node["include"], Json::array({"vite.config.ts"}));
}

TEST(ScaffoldTemplates, TypeScriptConfigFilesByteForByte) {
  const auto tsx = salvage_project_scaffold("");
  EXPECT_EQ(file_named(tsx, "package.json").content,
            "{\n"
            "  \"dependencies\": {\n"
            "    \"react\": \"^19.0.0\",\n"
            "    \"react-dom\": \"^19.0.0\"\n"
            "  },\n"
            "  \"devDependencies\": {\n"
            "    \"@types/react\": \"^19.0.0\",\n"
            "    \"@types/react-dom\": \"^19.0.0\",\n"
            "    \"@vitejs/plugin-react\": \"^4.3.4\",\n"
            "    \"typescript\": \"~5.7.0\",\n"
            "    \"vite\": \"^6.0.0\"\n"
            "  },\n"
            "  \"name\": \"app\",\n"
            "  \"private\": true,\n"
            "  \"scripts\": {\n"
            "    \"build\": \"tsc -b && vite build\",\n"
            "    \"dev\": \"vite\",\n"
            "    \"preview\": \"vite preview\"\n"
            "  },\n"
            "  \"type\": \"module\",\n"
            "  \"version\": \"0.0.0\"\n"
            "}\n");
  EXPECT_EQ(file_named(tsx, "tsconfig.app.json").content,
            "{\n"
            "  \"compilerOptions\": {\n"
            "    \"allowImportingTsExtensions\": true,\n"
            "    \"isolatedModules\": true,\n"
            "    \"jsx\": \"react-jsx\",\n"
            "    \"lib\": [\n"
            "      \"ES2022\",\n"
            "      \"DOM\",\n"
            "      \"DOM.Iterable\"\n"
            "    ],\n"
            "    \"module\": \"ESNext\",\n"
            "    \"moduleDetection\": \"force\",\n"
            "    \"moduleResolution\": \"bundler\",\n"
            "    \"noEmit\": true,\n"
            "    \"noFallthroughCasesInSwitch\": true,\n"
            "    \"noUncheckedSideEffectImports\": true,\n"
            "    \"noUnusedLocals\": true,\n"
            "    \"noUnusedParameters\": true,\n"
            "    \"skipLibCheck\": true,\n"
            "    \"strict\": true,\n"
            "    \"target\": \"ES2022\",\n"
            "    \"tsBuildInfoFile\": \"./node_modules/.tmp/tsconfig.app.tsbuildinfo\",\n"
            "    \"useDefineForClassFields\": true\n"
            "  },\n"
            "  \"include\": [\n"
            "    \"src\"\n"
            "  ]\n"
            "}\n");
  EXPECT_EQ(file_named(tsx, "tsconfig.node.json").content,
            "{\n"
            "  \"compilerOptions\": {\n"
            "    \"allowImportingTsExtensions\": true,\n"
            "    \"isolatedModules\": true,\n"
            "    \"lib\": [\n"
            "      \"ES2023\"\n"
            "    ],\n"
            "    \"module\": \"ESNext\",\n"
            "    \"moduleDetection\": \"force\",\n"
            "    \"moduleResolution\": \"bundler\",\n"
            "    \"noEmit\": true,\n"
            "    \"noFallthroughCasesInSwitch\": true,\n"
            "    \"noUncheckedSideEffectImports\": true,\n"
            "    \"noUnusedLocals\": true,\n"
            "    \"noUnusedParameters\": true,\n"
            "    \"skipLibCheck\": true,\n"
            "    \"strict\": true,\n"
            "    \"target\": \"ES2023\",\n"
            "    \"tsBuildInfoFile\": \"./node_modules/.tmp/tsconfig.node.tsbuildinfo\"\n"
            "  },\n"
            "  \"include\": [\n"
            "    \"vite.config.ts\"\n"
            "  ]\n"
            "}\n");
}

TEST(ScaffoldTemplates, FixedTextFiles) {
  const auto tsx = salvage_project_scaffold("");
  const auto jsx = scaffold_salvage_text("vite-jsx", "").value();
  EXPECT_EQ(file_named(tsx, "vite.config.ts").content,
            "import { defineConfig } from 'vite';\nimport react from '@vitejs/plugin-react';\n\n"
            "export default defineConfig({\n  plugins: [react()],\n});\n");
  EXPECT_EQ(file_named(jsx, "vite.config.js").content, file_named(tsx, "vite.config.ts").content);
  EXPECT_NE(file_named(tsx, "index.html")
                .content.find("    <script type=\"module\" src=\"/src/main.tsx\"></script>\n"),
            std::string::npos);
  EXPECT_NE(file_named(jsx, "index.html").content.find("src=\"/src/main.jsx\""), std::string::npos);
  EXPECT_EQ(file_named(jsx, "src/main.jsx").content,
            "import { StrictMode } from 'react';\nimport { createRoot } from 'react-dom/client';\n"
            "import App from './App.jsx';\nimport './index.css';\n\n"
            "createRoot(document.getElementById('root')).render(\n  <StrictMode>\n    <App />\n"
            "  </StrictMode>,\n);\n");
  EXPECT_NE(file_named(tsx, "src/main.tsx").content.find("getElementById('root')!)"), std::string::npos);
  EXPECT_EQ(file_named(tsx, "src/App.tsx").content,
            "export default function App() {\n  return <main>App</main>;\n}\n");
  EXPECT_EQ(file_named(tsx, ".gitignore").content, "node_modules\ndist\ndist-ssr\n*.local\n.DS_Store\n");
  EXPECT_EQ(file_named(tsx, "src/vite-env.d.ts").content, "/// <reference types=\"vite/client\" />\n");
  EXPECT_EQ(file_named(tsx, "src/index.css").content.substr(0, 41),
            "*,\n*::before,\n*::after {\n  box-sizing: bo");
}

TEST(ScaffoldTemplates, NextCommandPinsTheGeneratorVersion) {
  EXPECT_EQ(build_create_next_app_command(" my app "),
            "npx " + std::string(kCreateNextAppPackage) +
                " 'my app' --ts --eslint --tailwind --app --src-dir --import-alias \"@/*\" --use-npm "
                "--disable-git --no-agents-md");
  EXPECT_EQ(build_create_next_app_command("web").find("--yes"), std::string::npos);
  EXPECT_NE(build_create_next_app_command("").find(" '.' "), std::string::npos);
  EXPECT_NE(build_create_next_app_command("it's").find(" 'it'\\''s' "), std::string::npos);
  EXPECT_EQ(build_create_next_app_command("web").find("@latest"), std::string::npos);
  EXPECT_NE(std::string(kCreateNextAppPackage).find("create-next-app@1"), std::string::npos);
}

TEST(ScaffoldTemplates, TargetStaysInsideTheBoundFolder) {
  quorvex::testing::TempDir dir;
  const fs::path base = fs::canonical(dir.path());
  const fs::path bound = base / "work";
  fs::create_directories(bound / "apps");
  fs::create_directories(base / "elsewhere");
  fs::create_directory_symlink(base / "elsewhere", bound / "link-out");

  struct Case {
    std::string target;
    std::string confined;  // empty: refused
  };
  const Case cases[] = {
      {"", "."},
      {" . ", "."},
      {"apps/web", "apps/web"},
      {"apps\\web\\", "apps/web"},
      {"./apps/./new", "apps/new"},
      {"../elsewhere", ""},
      {"apps/../../elsewhere", ""},
      {"link-out/web", ""},
  };
  for (const Case& c : cases) {
    auto confined = confine_scaffold_target(bound, c.target);
    if (c.confined.empty()) {
      EXPECT_FALSE(confined.ok()) << c.target;
    } else {
      ASSERT_TRUE(confined.ok()) << c.target << ": " << confined.error();
      EXPECT_EQ(*confined, c.confined) << c.target;
    }
    auto command = create_next_app_command_in(bound, c.target);
    EXPECT_EQ(command.ok(), !c.confined.empty()) << c.target;
    if (command.ok()) {
      EXPECT_EQ(*command, build_create_next_app_command(c.confined));
    }
  }
}

}  // namespace
}  // namespace quorvex::orchestrator::host::prep
