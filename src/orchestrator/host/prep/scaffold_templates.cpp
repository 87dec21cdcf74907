#include "orchestrator/host/prep/scaffold_templates.h"

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "paths/path_jail.h"
#include "records/description.h"
#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::orchestrator::host::prep {
namespace {

std::string text_lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += '\n';
  }
  return text;
}

// The package.json of a scaffold.
struct PackageScripts {
  std::string build;
  std::string dev = "vite";
  std::string preview = "vite preview";
};

struct PackageFile {
  std::map<std::string, std::string> dependencies = {{"react", "^19.0.0"}, {"react-dom", "^19.0.0"}};
  std::map<std::string, std::string> dev_dependencies = {{"@vitejs/plugin-react", "^4.3.4"}, {"vite", "^6.0.0"}};
  std::string name = "app";
  bool is_private = true;
  PackageScripts scripts;
  std::string type = "module";
  std::string version = "0.0.0";
};

// The compiler options of a scaffold's tsconfig files; the two that only the app's has are left out when
// absent.
struct CompilerOptions {
  bool allow_importing_ts_extensions = true;
  bool isolated_modules = true;
  std::optional<std::string> jsx;
  std::vector<std::string> lib;
  std::string module = "ESNext";
  std::string module_detection = "force";
  std::string module_resolution = "bundler";
  bool no_emit = true;
  bool no_fallthrough_cases_in_switch = true;
  bool no_unchecked_side_effect_imports = true;
  bool no_unused_locals = true;
  bool no_unused_parameters = true;
  bool skip_lib_check = true;
  bool strict = true;
  std::string target;
  std::string ts_build_info_file;
  std::optional<bool> use_define_for_class_fields;
};

struct ProjectConfig {
  CompilerOptions compiler_options;
  std::vector<std::string> include;
};

struct ProjectReference {
  std::string path;
};

// The root tsconfig.json: no files of its own, the app's and the node side's projects referenced.
struct ReferencesConfig {
  std::vector<std::string> files;
  std::vector<ProjectReference> references;
};

const records::RecordDescription<PackageScripts>& describe(records::Tag<PackageScripts>) {
  using R = PackageScripts;
  static const auto description = records::RecordDescription<R>("PackageScripts")
                                      .required("build", &R::build)
                                      .required("dev", &R::dev)
                                      .required("preview", &R::preview);
  return description;
}

const records::RecordDescription<PackageFile>& describe(records::Tag<PackageFile>) {
  using R = PackageFile;
  static const auto description = records::RecordDescription<R>("PackageFile")
                                      .required("dependencies", &R::dependencies)
                                      .required("devDependencies", &R::dev_dependencies)
                                      .required("name", &R::name)
                                      .required("private", &R::is_private)
                                      .required("scripts", &R::scripts)
                                      .required("type", &R::type)
                                      .required("version", &R::version);
  return description;
}

const records::RecordDescription<CompilerOptions>& describe(records::Tag<CompilerOptions>) {
  using R = CompilerOptions;
  static const auto description =
      records::RecordDescription<R>("CompilerOptions")
          .required("allowImportingTsExtensions", &R::allow_importing_ts_extensions)
          .required("isolatedModules", &R::isolated_modules)
          .optional("jsx", &R::jsx)
          .omit_when_absent()
          .required("lib", &R::lib)
          .required("module", &R::module)
          .required("moduleDetection", &R::module_detection)
          .required("moduleResolution", &R::module_resolution)
          .required("noEmit", &R::no_emit)
          .required("noFallthroughCasesInSwitch", &R::no_fallthrough_cases_in_switch)
          .required("noUncheckedSideEffectImports", &R::no_unchecked_side_effect_imports)
          .required("noUnusedLocals", &R::no_unused_locals)
          .required("noUnusedParameters", &R::no_unused_parameters)
          .required("skipLibCheck", &R::skip_lib_check)
          .required("strict", &R::strict)
          .required("target", &R::target)
          .required("tsBuildInfoFile", &R::ts_build_info_file)
          .optional("useDefineForClassFields", &R::use_define_for_class_fields)
          .omit_when_absent();
  return description;
}

const records::RecordDescription<ProjectConfig>& describe(records::Tag<ProjectConfig>) {
  using R = ProjectConfig;
  static const auto description = records::RecordDescription<R>("ProjectConfig")
                                      .required("compilerOptions", &R::compiler_options)
                                      .required("include", &R::include);
  return description;
}

const records::RecordDescription<ProjectReference>& describe(records::Tag<ProjectReference>) {
  static const auto description =
      records::RecordDescription<ProjectReference>("ProjectReference").required("path", &ProjectReference::path);
  return description;
}

const records::RecordDescription<ReferencesConfig>& describe(records::Tag<ReferencesConfig>) {
  using R = ReferencesConfig;
  static const auto description = records::RecordDescription<R>("ReferencesConfig")
                                      .required("files", &R::files)
                                      .required("references", &R::references);
  return description;
}

// A config file as written: two-space indented, keys in byte order, a final newline.
template <class T>
std::string pretty_json_file(const T& record) {
  return records::write_json_text(record, TextForm::kPretty).value() + "\n";
}

std::string package_json(bool typescript) {
  PackageFile package;
  package.scripts.build = typescript ? "tsc -b && vite build" : "vite build";
  if (typescript) {
    package.dev_dependencies.insert({{"@types/react", "^19.0.0"}, {"@types/react-dom", "^19.0.0"},
                                     {"typescript", "~5.7.0"}});
  }
  return pretty_json_file(package);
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

std::string tsconfig_app() {
  ProjectConfig config;
  config.compiler_options.jsx = "react-jsx";
  config.compiler_options.lib = {"ES2022", "DOM", "DOM.Iterable"};
  config.compiler_options.target = "ES2022";
  config.compiler_options.ts_build_info_file = "./node_modules/.tmp/tsconfig.app.tsbuildinfo";
  config.compiler_options.use_define_for_class_fields = true;
  config.include = {"src"};
  return pretty_json_file(config);
}

std::string tsconfig_node() {
  ProjectConfig config;
  config.compiler_options.lib = {"ES2023"};
  config.compiler_options.target = "ES2023";
  config.compiler_options.ts_build_info_file = "./node_modules/.tmp/tsconfig.node.tsbuildinfo";
  config.include = {"vite.config.ts"};
  return pretty_json_file(config);
}

std::string tsconfig_root() {
  return pretty_json_file(ReferencesConfig{{}, {{"./tsconfig.app.json"}, {"./tsconfig.node.json"}}});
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

}  // namespace quorvex::orchestrator::host::prep
