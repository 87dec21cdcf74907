// The host toolchain report as a stored mutation result carries it and as the model reads it.

#include "terminal/host_toolchain_report.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvex::terminal {
namespace {

TEST(HostToolchainReport, LanguageOfAChangedFile) {
  struct Case {
    const char* path;
    std::optional<std::string> language;
  };
  const std::vector<Case> cases = {
      {"src/app.ts", "node"},     {"main.py", "python"},         {"src\\lib.rs", "rust"},
      {"Component.TSX", "node"},  {"a/b.mjs", "node"},           {"x.cjs", "node"},
      {"index.js", "node"},       {"script.jsx", std::nullopt},  {"a.mts", std::nullopt},
      {"w.pyw", std::nullopt},    {"README.md", std::nullopt},   {".py", std::nullopt},
      {"Makefile", std::nullopt}, {"dir.py/file", std::nullopt}, {"name.", std::nullopt},
      {"", std::nullopt},         {".hidden.py", "python"},
  };
  for (const Case& c : cases) EXPECT_EQ(toolchain_language_for_path(c.path), c.language) << c.path;
}

TEST(HostToolchainReport, ReadsTheRecordsBack) {
  const Json result = Json::parse(R"({"architectureToolchains":[
      {"language":"node","declared":">=20","binaries":[{"name":"node","version":"18.19.0","default":true}]},
      {"language":""}, "text",
      {"language":"python","verify":"/runtests.py"}]})");
  const std::vector<ToolchainRecord> records = read_architecture_toolchains(result);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].language, "node");
  EXPECT_FALSE(records[0].binaries[0].in_declared_range);
  EXPECT_EQ(records[1].language, "python");
  EXPECT_TRUE(read_architecture_toolchains(Json::parse(R"({"architectureToolchains":{}})")).empty());
  EXPECT_TRUE(read_architecture_toolchains(Json::parse(R"({})")).empty());
  EXPECT_TRUE(read_architecture_toolchains(Json::parse(R"([1])")).empty());
}

TEST(HostToolchainReport, RendersTheBlock) {
  EXPECT_EQ(render_host_toolchain_block({}), "");
  const std::vector<ToolchainRecord> records = {
      {"node",
       ">=20",
       "package.json",
       "npx -p typescript tsc --noEmit",
       {{"node", "18.19.0", "/usr/local/bin/node", true, false, false}}},
      {"python", "3.8\u20133.11", "", "", {{"python3", "3.10.2", "", false, true, true}}},
      {"rust", "", "Cargo.toml", "", {}},
      {"node", "", "", "npm run check", {{"node", "20.1.0", "/usr/bin/node", true, false, false}}},
  };
  EXPECT_EQ(render_host_toolchain_block(records),
            "\u2501\u2501\u2501 HOST TOOLCHAIN \u2501\u2501\u2501\n"
            "node: declared >=20 (package.json)\n"
            "node \u2192 18.19.0  /usr/local/bin/node  default, outside declared\n"
            "verify: npx -p typescript tsc --noEmit\n"
            "python: declared 3.8\u20133.11\n"
            "python3 \u2192 3.10.2  nearest\n"
            "rust\n"
            "node\n"
            "node \u2192 20.1.0  /usr/bin/node  default\n"
            "verify: npm run check");

  // A record read back without inDeclaredRange is outside what it declares.
  const auto read = read_architecture_toolchains(Json::parse(
      R"({"architectureToolchains":[{"language":"node","declared":"^20",)"
      R"("binaries":[{"name":"node","version":"20.0.0"}]}]})"));
  EXPECT_EQ(render_host_toolchain_block(read),
            "\u2501\u2501\u2501 HOST TOOLCHAIN \u2501\u2501\u2501\nnode: declared ^20\nnode \u2192 20.0.0  "
            "outside declared");
}

}  // namespace
}  // namespace quorvex::terminal
