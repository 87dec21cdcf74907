// The build tool that writes the asset table, run on small folders whose hash
// list the front end's own step wrote (frontend/build/page-policy.mjs); its
// output is read back here (literals decoded, streams unpacked) rather than
// compiled.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <brotli/decode.h>
#include <gtest/gtest.h>

#include "testing/child_process.h"
#include "testing/file_text.h"
#include "testing/script_hash.h"

namespace quorvex::assets {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::script_hash;

void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Reads consecutive C++ string literals starting at `pos` (the tool writes only
// printable characters and three-digit octal escapes).
std::string decode_literals(const std::string& text, std::size_t& pos) {
  std::string out;
  while (true) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\n')) ++pos;
    if (pos >= text.size() || text[pos] != '"') return out;
    ++pos;
    while (text.at(pos) != '"') {
      if (text[pos] == '\\') {
        out.push_back(static_cast<char>((text[pos + 1] - '0') * 64 + (text[pos + 2] - '0') * 8 + (text[pos + 3] - '0')));
        pos += 4;
      } else {
        out.push_back(text[pos++]);
      }
    }
    ++pos;
  }
}

std::string unbrotli(const std::string& stream, std::size_t size) {
  std::string out(size + 1, '\0');
  std::size_t decoded = out.size();
  EXPECT_EQ(BrotliDecoderDecompress(stream.size(), reinterpret_cast<const uint8_t*>(stream.data()), &decoded,
                                    reinterpret_cast<uint8_t*>(out.data())),
            BROTLI_DECODER_RESULT_SUCCESS);
  out.resize(decoded);
  return out;
}

struct Table {
  std::vector<std::string> keys;               // in table order
  std::map<std::string, std::string> content;  // key -> unpacked bytes
  std::vector<std::string> hashes;
};

// Reads the generated source back into keys, contents and hashes.
Table read_table(const std::string& source) {
  Table table;
  std::map<std::string, std::string> streams;  // "kAsset<n>" -> bytes
  const std::regex declaration(R"(constexpr char (kAsset\d+)\[\] =)");
  for (auto it = std::sregex_iterator(source.begin(), source.end(), declaration); it != std::sregex_iterator(); ++it) {
    std::size_t pos = static_cast<std::size_t>(it->position() + it->length());
    streams[(*it)[1]] = decode_literals(source, pos);
  }
  const std::regex entry(R"(\{std::string_view\()");
  for (auto it = std::sregex_iterator(source.begin(), source.end(), entry); it != std::sregex_iterator(); ++it) {
    std::size_t pos = static_cast<std::size_t>(it->position() + it->length());
    std::string key = decode_literals(source, pos);
    std::smatch rest;
    std::string tail = source.substr(pos, 200);
    EXPECT_TRUE(std::regex_search(tail, rest, std::regex(R"(^, (\d+)\), std::string_view\((kAsset\d+), (\d+)\), (\d+)\})")));
    EXPECT_EQ(std::stoul(rest[1]), key.size());
    const std::string& stream = streams.at(rest[2]);
    EXPECT_EQ(std::stoul(rest[3]), stream.size());
    table.keys.push_back(key);
    table.content[key] = unbrotli(stream, std::stoul(rest[4]));
    EXPECT_EQ(table.content[key].size(), std::stoul(rest[4])) << key;
  }
  auto hashes_at = source.find("kScriptHashes[] = {");
  if (hashes_at != std::string::npos) {
    std::size_t pos = hashes_at + std::string("kScriptHashes[] = {").size();
    while (true) {
      std::string hash = decode_literals(source, pos);
      if (hash.empty()) break;
      table.hashes.push_back(hash);
      if (source.at(pos) == ',') ++pos;
    }
  }
  return table;
}

class EmbedAssetsToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("quorvex-embed-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The front end's build step that lists the folder's hashes in its page-policy.json.
  static void write_page_policy(const fs::path& dist) {
    testing::ChildOptions options;
    options.args = {"node", (fs::path(QUORVEX_SOURCE_DIR) / "frontend" / "build" / "page-policy.mjs").string(),
                    dist.string()};
    const auto result = testing::run_child("/usr/bin/env", options);
    ASSERT_EQ(result.exit_code, 0) << result.err;
  }

  testing::ChildResult run(const fs::path& dist) {
    testing::ChildOptions options;
    options.args = {dist.string(), output().string()};
    options.timeout = std::chrono::seconds(30);
    return testing::run_child(testing::built_program("quorvex-embed-assets"), options);
  }
  fs::path output() const { return folder_ / "out" / "table.cpp"; }

  fs::path folder_;
};

TEST_F(EmbedAssetsToolTest, AMissingFolderGivesAnEmptyTable) {
  auto result = run(folder_ / "no-dist");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::string source = read_text(output());
  EXPECT_NE(source.find("embedded_assets() { return {}; }"), std::string::npos);
  EXPECT_NE(source.find("embedded_script_hashes() { return {}; }"), std::string::npos);
  EXPECT_NE(source.find("embedded_page_hashes() { return {}; }"), std::string::npos);
}

TEST_F(EmbedAssetsToolTest, EveryFileBecomesOneSortedEntryWithItsBytes) {
  const fs::path dist = folder_ / "dist";
  std::string binary;
  for (int i = 0; i < 256 * 4; ++i) binary.push_back(static_cast<char>(i % 256));
  const std::map<std::string, std::string> files = {
      {"/index.html", "<!doctype html>\n<div id=\"root\"></div>\n"},
      {"/assets/index-A1b2C3d4.js", "console.log(\"?\?=\\\\ \\\"\");\n"},
      {"/assets/index-A1b2C3d4.css", "html{margin:0}"},
      {"/assets/nested/deep/chunk-x.js", std::string(70000, 'a')},
      {"/sounds/.gitkeep", ""},
      {"/data.bin", binary},
      {"/Capital.txt", "C"},
      {"/name with \"quotes\" ?.txt", "odd"},
  };
  for (const auto& [key, bytes] : files) write_file(dist / key.substr(1), bytes);
  write_page_policy(dist);
  const std::string policy = read_text(dist / "page-policy.json");

  auto result = run(dist);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  Table table = read_table(read_text(output()));

  std::vector<std::string> expected_keys;
  for (const auto& entry : files) expected_keys.push_back(entry.first);  // std::map: byte order
  expected_keys.insert(std::lower_bound(expected_keys.begin(), expected_keys.end(), "/page-policy.json"),
                       "/page-policy.json");
  EXPECT_EQ(table.keys, expected_keys);
  for (const auto& [key, bytes] : files) EXPECT_EQ(table.content[key], bytes) << key;
  EXPECT_EQ(table.content["/page-policy.json"], policy);

  EXPECT_EQ(table.hashes, (std::vector<std::string>{script_hash(files.at("/assets/index-A1b2C3d4.js")),
                                                    script_hash(files.at("/assets/nested/deep/chunk-x.js"))}));
}

// The page hashes as the generated source lists them: {page, kind, hash} in order.
std::vector<std::vector<std::string>> read_page_hashes(const std::string& source) {
  std::vector<std::vector<std::string>> out;
  auto at = source.find("kPageHashes[] = {");
  if (at == std::string::npos) return out;
  std::size_t pos = at + std::string("kPageHashes[] = {").size();
  while (true) {
    while (pos < source.size() && (source[pos] == ' ' || source[pos] == '\n')) ++pos;
    if (source.at(pos) != '{') break;
    ++pos;
    std::vector<std::string> row;
    for (int field = 0; field < 3; ++field) {
      row.push_back(decode_literals(source, pos));
      while (source.at(pos) == ',' || source.at(pos) == ' ') ++pos;
    }
    out.push_back(row);
    pos = source.find('\n', pos);
  }
  return out;
}

TEST_F(EmbedAssetsToolTest, InlineScriptsAndStylesOfPagesAreHashedOverTheirExactText) {
  const fs::path dist = folder_ / "dist";
  const std::string boot = "\n      (function () { document.documentElement.classList.add('x'); })();\n    ";
  const std::string second = "var a = 1;";
  const std::string style = "\n html { margin: 0 }\n";
  write_file(dist / "index.html",
             "<!doctype html><html><head><STYLE>" + style + "</STYLE><script>" + boot +
                 "</script><!-- <script>commented()</script> -->"
                 "<script type=\"module\" crossorigin src=\"./assets/index-A.js\"></script>"
                 "<script>" + second + "</script><scripts-not-a-tag></scripts-not-a-tag></head><body></body></html>");
  write_file(dist / "assets/index-A.js", "export {};");
  write_file(dist / "other/page.html", "<p>no inline code</p>");
  write_page_policy(dist);

  auto result = run(dist);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::string source = read_text(output());
  EXPECT_EQ(read_page_hashes(source), (std::vector<std::vector<std::string>>{
                                          {"/index.html", "style", script_hash(style)},
                                          {"/index.html", "script", script_hash(boot)},
                                          {"/index.html", "script", script_hash(second)},
                                      }));
}

// A folder whose hash list is missing or does not name one of its files is refused, so a table is
// never made with a page policy that would block the page's own scripts.
TEST_F(EmbedAssetsToolTest, RefusesAFolderWhoseHashListIsMissingOrStale) {
  const fs::path dist = folder_ / "dist";
  write_file(dist / "index.html", "<script>boot()</script>");
  write_file(dist / "assets/index-A.js", "export {};");
  struct Case {
    const char* name;
    std::string policy;  // empty: no page-policy.json
    std::string error;
  };
  const Case cases[] = {
      {"no list", "", "page-policy.json is missing: build the front end again"},
      {"not a list", "[]", "page-policy.json is not a page policy"},
      {"a script it does not name", R"({"scripts": {}, "pages": {"/index.html": []}})",
       "names no hash of /assets/index-A.js"},
      {"a page it does not name", R"({"scripts": {"/assets/index-A.js": "'sha256-AAAA'"}, "pages": {}})",
       "names no inline elements of /index.html"},
      {"a malformed element",
       R"({"scripts": {"/assets/index-A.js": "'sha256-AAAA'"},
           "pages": {"/index.html": [{"kind": "img", "hash": "'sha256-AAAA'"}]}})",
       "malformed inline element of /index.html"},
  };
  for (const Case& c : cases) {
    fs::remove(dist / "page-policy.json");
    if (!c.policy.empty()) write_file(dist / "page-policy.json", c.policy);
    auto result = run(dist);
    EXPECT_EQ(result.exit_code, 1) << c.name;
    EXPECT_NE(result.err.find(c.error), std::string::npos) << c.name << ": " << result.err;
  }
}

TEST_F(EmbedAssetsToolTest, RefusesAWrongCommandLine) {
  testing::ChildOptions options;
  options.args = {folder_.string()};
  auto result = testing::run_child(testing::built_program("quorvex-embed-assets"), options);
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.err.find("usage:"), std::string::npos);
}

}  // namespace
}  // namespace quorvex::assets
