// What a terminal command is for, read from its text alone.

#include "terminal/command_intent.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvex::terminal {
namespace {

using I = TerminalIntent;

TEST(CommandIntent, ClassifiesCommandLines) {
  struct Case {
    const char* command;
    TerminalIntent intent;
    const char* canonical;
  };
  const std::vector<Case> cases = {
      {"cd web && npm run dev", I::run_app, "npm run dev"},
      {"cd web && cd app && pnpm build", I::verify_project, "pnpm build"},
      {"CD web && yarn test", I::verify_project, "yarn test"},
      {"npm install && npm run build", I::verify_project, "npm install && npm run build"},
      {"npm install", I::prepare_project, "npm install"},
      {"npm ci", I::prepare_project, "npm ci"},
      {"pip3 install -r requirements.txt", I::prepare_project, "pip3 install -r requirements.txt"},
      {"npm test", I::verify_project, "npm test"},
      {"yarn lint", I::verify_project, "yarn lint"},
      {"npm start", I::run_app, "npm start"},
      {"pnpm dev", I::run_app, "pnpm dev"},
      {"npm run preview", I::run_app, "npm run preview"},
      {"npm run-script watch", I::run_app, "npm run watch"},
      {"npm run deploy", I::deploy_app, "npm run deploy"},
      {"firebase deploy", I::deploy_app, "firebase deploy"},
      {"git status", I::terminal_command, "git status"},
      {"NODE_ENV=production npm start", I::run_app, "npm start"},
      {"env -i FOO=1 npm run dev", I::run_app, "npm run dev"},
      {"corepack pnpm build", I::verify_project, "pnpm build"},
      {"/usr/local/bin/npm test 2>&1", I::verify_project, "npm test"},
      {"npx vite", I::run_app, "npx vite"},
      {"npx vite build", I::verify_project, "vite build"},
      {"NEXT build", I::verify_project, "next build"},
      {"next BUILD", I::verify_project, "next build"},
      {"vite", I::terminal_command, "vite"},
      {"vite --port 3000", I::terminal_command, "vite --port 3000"},
      {"pnpm vite --port 3000", I::run_app, "pnpm vite --port 3000"},
      {"npx vitest run", I::run_app, "npx vitest run"},
      {"tsc -b", I::verify_project, "tsc --noEmit"},
      {"npx tsc --noEmit", I::verify_project, "tsc --noEmit"},
      {"tsc", I::terminal_command, "tsc"},
      {"bun build ./src/index.ts", I::verify_project, "bun build"},
      {"deno task dev", I::run_app, "deno run dev"},
      {"deno dev", I::terminal_command, "deno dev"},
      {"npm.cmd run build", I::terminal_command, "npm.cmd run build"},
      {"yarn", I::terminal_command, "yarn"},
      {"npm run", I::terminal_command, "npm run"},
      {"npm run --silent", I::terminal_command, "npm run --silent"},
      {"npm run Dev", I::run_app, "npm run dev"},
      {"npm RUN dev", I::run_app, "npm RUN dev"},
      {"python3 -m http.server 8000", I::run_app, "python3 -m http.server 8000"},
      {"cargo build --release", I::verify_project, "cargo build --release"},
      {"ls | grep npm", I::terminal_command, "ls"},
      {"", I::terminal_command, ""},
      {"   \t ", I::terminal_command, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(intent_text(classify_terminal_intent(c.command)), intent_text(c.intent)) << c.command;
    EXPECT_EQ(canonical_terminal_command(c.command), c.canonical) << c.command;
  }
}

TEST(CommandIntent, SubstitutionsAreNeverParsed) {
  // Parsed, `npm test` would be verification; through the tables only the dev-server text counts.
  for (const char* command : {"npm test `echo npm run dev`", "npm test $(echo npm run dev)"}) {
    EXPECT_EQ(parse_package_script(command), std::nullopt) << command;
    EXPECT_EQ(classify_terminal_intent(command), I::run_app) << command;
  }
}

TEST(CommandIntent, ParsesScriptInvocations) {
  struct Case {
    const char* command;
    std::optional<PackageScript> script;
  };
  const std::vector<Case> cases = {
      {"npm run dev", PackageScript{"npm", "dev", true, true}},
      {"pnpm test", PackageScript{"pnpm", "test", false, false}},
      {"npx next build", PackageScript{"next", "build", false, false}},
      {"astro dev", std::nullopt},
      {"C:\\tools\\Yarn lint", PackageScript{"yarn", "lint", false, false}},
      {"tsc --BUILD", PackageScript{"tsc", "typecheck", false, false}},
      {"deno task check", PackageScript{"deno", "check", true, false}},
      {"npm install", std::nullopt},
      {"FOO=1 BAR=2", std::nullopt},
      {"env FOO=1", std::nullopt},
      {"corepack", std::nullopt},
      {"npx", std::nullopt},
      {"npm -v", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_package_script(c.command), c.script) << c.command;
}

TEST(CommandIntent, PrimarySegmentStopsAtASinglePipe) {
  struct Case {
    const char* command;
    const char* segment;
  };
  const std::vector<Case> cases = {
      {"  npm test | tee log  ", "npm test"},
      {"npm test || echo failed", "npm test || echo failed"},
      {"npm test >| out.txt", "npm test >| out.txt"},
      {"| grep x", ""},
      {"|| true", "|| true"},
      {"cd web && ", ""},
      {"cd web", "cd web"},
      {"cd web && cd app && npm start | cat", "npm start"},
      {"cdx && npm test", "cdx && npm test"},
      {"echo a|b", "echo a"},
  };
  for (const Case& c : cases) EXPECT_EQ(primary_command_segment(c.command), c.segment) << c.command;
}

TEST(CommandIntent, WordsAndPathComponents) {
  EXPECT_EQ(split_command_words("npm\u3000test 2>&1 1>out 2> x\tend"),
            (std::vector<std::string_view>{"npm", "test", "x", "end"}));
  EXPECT_TRUE(split_command_words(" \n ").empty());
  EXPECT_EQ(last_path_component("a/b\\c"), "c");
  EXPECT_EQ(last_path_component("tool"), "tool");
  EXPECT_EQ(last_path_component("dir/"), "");
  EXPECT_TRUE(has_tsc_build_flag({"--noEmit"}));
  EXPECT_FALSE(has_tsc_build_flag({"--watch"}));
  EXPECT_FALSE(has_tsc_build_flag({}));
}

TEST(CommandIntent, ServerAndBuildTests) {
  struct Case {
    const char* command;
    bool dev_server;
    bool run_app;
    bool build;
  };
  const std::vector<Case> cases = {
      {"npm run dev", true, true, false},
      {"Docker Compose Up -d", true, true, false},
      {"npm exec vite -- --host", true, true, false},
      {"npm create vite@latest app", false, false, false},
      {"npx vite build", false, false, true},
      {"pnpm run start", false, true, false},
      {"yarn run preview", false, true, false},
      {"npm run build", false, false, true},
      {"npm run build:prod", false, false, false},
      {"CARGO BUILD", false, false, true},
      {"npm run dev:build", true, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_dev_server_command(c.command), c.dev_server) << c.command;
    EXPECT_EQ(is_run_app_command(c.command), c.run_app) << c.command;
    EXPECT_EQ(is_build_command(c.command), c.build) << c.command;
  }
}

TEST(CommandIntent, TableLookupsLowercaseEveryCharacterThatLowersToAscii) {
  // KELVIN SIGN lowercases to "k"; CAPITAL I WITH DOT ABOVE to "i" and a combining dot.
  EXPECT_EQ(classify_terminal_intent("cargo chec\u212A"), I::verify_project);
  EXPECT_EQ(classify_terminal_intent("NPM C\u0130"), I::prepare_project);
  EXPECT_EQ(lower_for_matching("\u00C9COLE Npm"), "\u00C9cole npm");
}

TEST(CommandIntent, VerificationIntents) {
  for (const char* intent :
       {"quality_gate", "verify_project", "prepare_project", "prepare_and_verify_project"}) {
    EXPECT_TRUE(is_verification_intent(std::string_view(intent))) << intent;
  }
  for (const char* intent : {"run_app", "deploy_app", "terminal_command", "", "Verify_project"}) {
    EXPECT_FALSE(is_verification_intent(std::string_view(intent))) << intent;
  }
  EXPECT_TRUE(is_verification_intent(I::prepare_and_verify_project));
  EXPECT_FALSE(is_verification_intent(I::run_app));
}

}  // namespace
}  // namespace quorvex::terminal
