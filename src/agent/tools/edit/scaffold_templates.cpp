#include "agent/tools/edit/scaffold_templates.h"

#include <initializer_list>

#include "paths/path_jail.h"
#include "support/json.h"
#include "support/text.h"

namespace quorvex::tools::wire {
namespace {

std::string text_lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += '\n';
  }
  return text;
}

std::string pretty_json_file(const Json& value) { return to_pretty_json_text(value).value() + "\n"; }

std::string package_json(bool typescript) {
  Json dev = {{"@vitejs/plugin-react", "^4.3.4"}, {"vite", "^6.0.0"}};
  if (typescript) {
    dev["@types/react"] = "^19.0.0";
    dev["@types/react-dom"] = "^19.0.0";
    dev["typescript"] = "~5.7.0";
  }
  return pretty_json_file({
      {"dependencies", {{"react", "^19.0.0"}, {"react-dom", "^19.0.0"}}},
      {"devDependencies", dev},
      {"name", "app"},
      {"private", true},
      {"scripts",
       {{"build", typescript ? "tsc -b && vite build" : "vite build"},
        {"dev", "vite"},
        {"preview", "vite preview"}}},
      {"type", "module"},
      {"version", "0.0.0"},
  });
}

std::string vite_config() {
  return text_lines({"import { defineConfig } from 'vite';", "import react from '@vitejs/plugin-react';", "",
                     "export default defineConfig({", "  plugins: [react()],", "});"});
}

std::string index_html(std::string_view main_script) {
  const std::string script = "    <script type=\"module\" src=\"" + std::string(main_script) + "\"></script>";
  return text_lines({"<!doctype html>", "<html lang=\"en\">", "  <head>", "    <meta charset=\"UTF-8\" />",
                     "    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\" />",
                     "    <title>App</title>", "  </head>", "  <body>", "    <div id=\"root\"></div>", script,
                     "  </body>", "</html>"});
}

std::string main_module(bool typescript) {
  return text_lines({"import { StrictMode } from 'react';", "import { createRoot } from 'react-dom/client';",
                     typescript ? "import App from './App.tsx';" : "import App from './App.jsx';",
                     "import './index.css';", "",
                     typescript ? "createRoot(document.getElementById('root')!).render("
                                : "createRoot(document.getElementById('root')).render(",
                     "  <StrictMode>", "    <App />", "  </StrictMode>,", ");"});
}

std::string app_component() {
  return text_lines({"export default function App() {", "  return <main>App</main>;", "}"});
}

std::string index_css() {
  return text_lines({"*,", "*::before,", "*::after {", "  box-sizing: border-box;", "}", "", "body {",
                     "  margin: 0;", "  min-height: 100vh;", "  font-family: system-ui, sans-serif;", "}"});
}

std::string gitignore() { return text_lines({"node_modules", "dist", "dist-ssr", "*.local", ".DS_Store"}); }

Json shared_compiler_options() {
  return {{"allowImportingTsExtensions", true},
          {"isolatedModules", true},
          {"module", "ESNext"},
          {"moduleDetection", "force"},
          {"moduleResolution", "bundler"},
          {"noEmit", true},
          {"noFallthroughCasesInSwitch", true},
          {"noUncheckedSideEffectImports", true},
          {"noUnusedLocals", true},
          {"noUnusedParameters", true},
          {"skipLibCheck", true},
          {"strict", true}};
}

std::string tsconfig_app() {
  Json options = shared_compiler_options();
  options["jsx"] = "react-jsx";
  options["lib"] = {"ES2022", "DOM", "DOM.Iterable"};
  options["target"] = "ES2022";
  options["tsBuildInfoFile"] = "./node_modules/.tmp/tsconfig.app.tsbuildinfo";
  options["useDefineForClassFields"] = true;
  return pretty_json_file({{"compilerOptions", options}, {"include", {"src"}}});
}

std::string tsconfig_node() {
  Json options = shared_compiler_options();
  options["lib"] = {"ES2023"};
  options["target"] = "ES2023";
  options["tsBuildInfoFile"] = "./node_modules/.tmp/tsconfig.node.tsbuildinfo";
  return pretty_json_file({{"compilerOptions", options}, {"include", {"vite.config.ts"}}});
}

std::string tsconfig_root() {
  return pretty_json_file(
      {{"files", Json::array()},
       {"references", Json::array({{{"path", "./tsconfig.app.json"}}, {{"path", "./tsconfig.node.json"}}})}});
}

std::vector<ScaffoldFile> jsx_scaffold(std::string_view folder) {
  return {
      {join_relative_path(folder, "package.json"), package_json(false)},
      {join_relative_path(folder, "vite.config.js"), vite_config()},
      {join_relative_path(folder, "index.html"), index_html("/src/main.jsx")},
      {join_relative_path(folder, "src/main.jsx"), main_module(false)},
      {join_relative_path(folder, "src/App.jsx"), app_component()},
      {join_relative_path(folder, "src/index.css"), index_css()},
      {join_relative_path(folder, ".gitignore"), gitignore()},
  };
}

std::string shell_single_quoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace

std::vector<ScaffoldFile> salvage_project_scaffold(std::string_view folder) {
  return {
      {join_relative_path(folder, "package.json"), package_json(true)},
      {join_relative_path(folder, "vite.config.ts"), vite_config()},
      {join_relative_path(folder, "tsconfig.json"), tsconfig_root()},
      {join_relative_path(folder, "tsconfig.app.json"), tsconfig_app()},
      {join_relative_path(folder, "tsconfig.node.json"), tsconfig_node()},
      {join_relative_path(folder, "index.html"), index_html("/src/main.tsx")},
      {join_relative_path(folder, "src/main.tsx"), main_module(true)},
      {join_relative_path(folder, "src/App.tsx"), app_component()},
      {join_relative_path(folder, "src/index.css"), index_css()},
      {join_relative_path(folder, "src/vite-env.d.ts"),
       text_lines({"/// <reference types=\"vite/client\" />"})},
      {join_relative_path(folder, ".gitignore"), gitignore()},
  };
}

Result<std::vector<ScaffoldFile>> scaffold_salvage_text(std::string_view kind, std::string_view folder) {
  const std::string normalised = ascii_lower(trim_white_space(kind));
  if (normalised == "vite-tsx") return salvage_project_scaffold(folder);
  if (normalised == "vite-jsx") return jsx_scaffold(folder);
  return Err("Architecture only bakes vite-jsx and vite-tsx scaffolds (got \"" +
             (normalised.empty() ? std::string("none") : normalised) + "\").");
}

std::string join_relative_path(std::string_view base, std::string_view relative) {
  std::string joined_base(trim_white_space(base));
  for (char& c : joined_base) {
    if (c == '\\') c = '/';
  }
  while (!joined_base.empty() && joined_base.back() == '/') joined_base.pop_back();
  while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
  if (joined_base.empty() || joined_base == ".") return std::string(relative);
  return joined_base + "/" + std::string(relative);
}

Result<std::string> confine_scaffold_target(const std::filesystem::path& bound_folder,
                                            std::string_view target) {
  std::string relative(trim_white_space(target));
  for (char& c : relative) {
    if (c == '\\') c = '/';
  }
  if (relative.empty()) relative = ".";
  Result<paths::ConfinedPath> confined = paths::confine_beneath(bound_folder, relative);
  if (!confined) return Err(confined);
  const std::string clean = confined->relative.generic_string();
  return clean.empty() ? std::string(".") : clean;
}

std::string build_create_next_app_command(std::string_view target) {
  std::string folder(trim_white_space(target));
  if (folder.empty()) folder = ".";
  return "npx " + std::string(kCreateNextAppPackage) + " " + shell_single_quoted(folder) +
         " --ts --eslint --tailwind --app --src-dir --import-alias \"@/*\" --use-npm --disable-git"
         " --no-agents-md";
}

Result<std::string> create_next_app_command_in(const std::filesystem::path& bound_folder,
                                               std::string_view target) {
  Result<std::string> confined = confine_scaffold_target(bound_folder, target);
  if (!confined) return Err(confined);
  return build_create_next_app_command(*confined);
}

}  // namespace quorvex::tools::wire
