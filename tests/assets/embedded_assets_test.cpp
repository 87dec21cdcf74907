#include "assets/embedded_assets.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <brotli/encode.h>
#include <fcntl.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "assets/web_edition_files.h"
#include "testing/file_text.h"
#include "testing/script_hash.h"

namespace quorvex::assets {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::script_hash;

// The desktop window's page, which the table is built from.
const fs::path kDist = fs::path(QUORVEX_SOURCE_DIR) / "frontend" / "dist-window";

std::string brotli(const std::string& bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, bytes.size(),
                                    reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// The table is built from frontend/dist-window; these tests need the front end built.
class RealAssetTable : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kDist / "index.html")) GTEST_SKIP() << "frontend/dist-window is not built";
    ASSERT_FALSE(embedded_assets().empty()) << "frontend/dist-window exists but the table is empty: rebuild";
  }
};

TEST_F(RealAssetTable, IndexPageIsServedByteForByte) {
  auto page = read_asset("/index.html");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(*page, read_text(kDist / "index.html"));
  EXPECT_NE(page->find("<div id=\"root\"></div>"), std::string::npos);
}

// Every file but the web edition's own, which the window never asks for.
TEST_F(RealAssetTable, EveryFileOfTheFolderIsInTheTableWithItsBytes) {
  std::set<std::string> on_disk;
  std::size_t web_edition_files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kDist)) {
    if (!entry.is_regular_file()) continue;
    std::string key = "/" + fs::relative(entry.path(), kDist).generic_string();
    if (is_web_edition_file(key)) {
      ++web_edition_files;
      EXPECT_FALSE(read_asset(key).has_value()) << key;
      continue;
    }
    on_disk.insert(key);
    auto bytes = read_asset(key);
    ASSERT_TRUE(bytes.has_value()) << key;
    EXPECT_EQ(*bytes, read_text(entry.path())) << key;
  }
  std::set<std::string> in_table;
  for (const EmbeddedAsset& asset : embedded_assets()) in_table.insert(std::string(asset.path));
  EXPECT_EQ(in_table, on_disk);
  EXPECT_GT(web_edition_files, 0u);  // the grammars and the worker are in the build
}

TEST_F(RealAssetTable, KeysAreAbsoluteAndStrictlySorted) {
  auto assets = embedded_assets();
  for (std::size_t i = 0; i < assets.size(); ++i) {
    EXPECT_EQ(assets[i].path.front(), '/') << assets[i].path;
    EXPECT_EQ(assets[i].path.find('\\'), std::string_view::npos) << assets[i].path;
    if (i > 0) {
      EXPECT_LT(assets[i - 1].path, assets[i].path);
    }
  }
}

TEST_F(RealAssetTable, EveryScriptHasExactlyOneMatchingHash) {
  auto hashes = embedded_script_hashes();
  std::multiset<std::string_view> listed(hashes.begin(), hashes.end());
  std::size_t scripts = 0;
  for (const EmbeddedAsset& asset : embedded_assets()) {
    if (!asset.path.ends_with(".js")) continue;
    ++scripts;
    auto bytes = read_asset(asset.path);
    ASSERT_TRUE(bytes.has_value()) << asset.path;
    std::string hash = script_hash(*bytes);
    EXPECT_EQ(hash.size(), 53u);
    EXPECT_EQ(listed.count(hash), 1u) << asset.path;
  }
  EXPECT_GT(scripts, 0u);
  EXPECT_EQ(hashes.size(), scripts);
}

TEST_F(RealAssetTable, LookupIsExact) {
  EXPECT_NE(find_asset("/index.html"), nullptr);
  for (const char* missing : {"/INDEX.html", "index.html", "/index.htm", "/index.html/", "", "/", "/missing.js"}) {
    EXPECT_EQ(find_asset(missing), nullptr) << missing;
    EXPECT_FALSE(read_asset(missing).has_value()) << missing;
  }
}

TEST_F(RealAssetTable, PageLookupServesTheShellForTheRootAndIgnoresQueries) {
  auto lookup = page_asset_lookup();
  const std::string shell = read_text(kDist / "index.html");
  for (const char* path : {"/", "", "/?tunnel=1", "/#top", "/index.html", "/index.html?x=1#y", "index.html"}) {
    auto page = lookup(path);
    ASSERT_TRUE(page.has_value()) << path;
    EXPECT_EQ(page->mime_type, "text/html; charset=utf-8") << path;
    EXPECT_EQ(page->body, shell) << path;
  }
  EXPECT_FALSE(lookup("/missing.png").has_value());
  EXPECT_FALSE(lookup("/INDEX.HTML").has_value());

  auto icon = lookup("/favicon.svg?v=2");
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->mime_type, "image/svg+xml");
}

TEST_F(RealAssetTable, PagesCarryAPolicyWithEveryScriptHashAndTheirInlineHashes) {
  auto page = page_asset_lookup()("/index.html");
  ASSERT_TRUE(page.has_value());
  const std::string& policy = page->content_security_policy;
  for (std::string_view hash : embedded_script_hashes()) EXPECT_NE(policy.find(hash), std::string::npos) << hash;
  std::size_t inline_hashes = 0;
  for (const EmbeddedPageHash& entry : embedded_page_hashes()) {
    if (entry.page != "/index.html") continue;
    ++inline_hashes;
    EXPECT_NE(policy.find(entry.hash), std::string::npos) << entry.kind;
  }
  // The start faces' fetches, the boot paint style and the two boot scripts.
  EXPECT_EQ(inline_hashes, 4u);
  EXPECT_EQ(policy.find("'unsafe-inline'"), std::string::npos);
  // Assets that are not pages carry none.
  auto icon = page_asset_lookup()("/favicon.svg");
  ASSERT_TRUE(icon.has_value());
  EXPECT_TRUE(icon->content_security_policy.empty());
}

// How many pages of [begin, end) the process has mapped (/proc/self/pagemap: bit 63 is "present").
std::size_t mapped_pages(const char* begin, const char* end) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const int map = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (map < 0) return 0;
  std::size_t present = 0;
  for (auto at = reinterpret_cast<std::uintptr_t>(begin); at < reinterpret_cast<std::uintptr_t>(end); at += page) {
    std::uint64_t entry = 0;
    if (::pread(map, &entry, sizeof entry, static_cast<off_t>(at / page * sizeof entry)) == sizeof entry &&
        (entry >> 63) != 0) {
      ++present;
    }
  }
  ::close(map);
  return present;
}

// A start, then a reload: each file the window asks for comes whole every time, and after each the
// table's compressed bytes (read through the executable's mapping, most of which the kernel maps
// around the first file's pages) hold no page in the process.
TEST_F(RealAssetTable, ServedFilesLeaveTheTablesPagesUnmapped) {
  if (!fs::exists("/proc/self/pagemap")) GTEST_SKIP() << "no /proc/self/pagemap";
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto assets = embedded_assets();
  const char* first = assets.front().compressed.data();
  const char* last = first;
  for (const EmbeddedAsset& asset : assets) {
    first = std::min(first, asset.compressed.data());
    last = std::max(last, asset.compressed.data() + asset.compressed.size());
  }
  // The whole pages among them; the two ends may share a page with other data.
  const auto at = [](const char* byte) { return reinterpret_cast<std::uintptr_t>(byte); };
  const char* inner_first = reinterpret_cast<const char*>((at(first) + page - 1) / page * page);
  const char* inner_last = reinterpret_cast<const char*>(at(last) / page * page);
  ASSERT_LT(inner_first, inner_last);

  std::vector<std::string> start = {"/index.html"};
  for (const EmbeddedAsset& asset : assets) {
    if (asset.path.starts_with("/assets/index-") || asset.path.starts_with("/assets/geist-latin-")) {
      start.emplace_back(asset.path);
    }
  }
  ASSERT_GT(start.size(), 3u);
  auto lookup = page_asset_lookup();
  for (int round = 0; round < 2; ++round) {
    for (const std::string& path : start) {
      auto served = lookup(path);
      ASSERT_TRUE(served.has_value()) << path;
      EXPECT_EQ(served->body, read_text(kDist / path.substr(1))) << path << ", round " << round;
      EXPECT_EQ(mapped_pages(inner_first, inner_last), 0u) << path << ", round " << round;
    }
  }
  // Read directly, the bytes are mapped again, and still the same.
  const EmbeddedAsset* script = find_asset(start.back());
  ASSERT_NE(script, nullptr);
  auto again = unpack_asset(*script);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, read_text(kDist / start.back().substr(1)));
}

TEST(UnpackAssetTest, DecodesOnlyStreamsThatMatchTheirEntry) {
  const std::string text = "<!doctype html><p>hello</p>";
  const std::string stream = brotli(text);

  EXPECT_EQ(unpack_asset({"/a", stream, text.size()}), text);
  EXPECT_EQ(unpack_asset({"/empty", brotli(""), 0}), "");

  struct Case {
    const char* name;
    std::string compressed;
    std::size_t size;
  };
  const Case cases[] = {
      {"truncated stream", stream.substr(0, stream.size() / 2), text.size()},
      {"garbage", std::string("\xff\xfe\xfd\xfc not brotli"), text.size()},
      {"no bytes at all", std::string(), text.size()},
      {"size larger than the content", stream, text.size() + 1},
      {"size smaller than the content", stream, text.size() - 1},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(unpack_asset({"/a", c.compressed, c.size}).has_value()) << c.name;
  }
}

TEST(MimeTypeTest, ByFileNameExtension) {
  struct Case {
    const char* path;
    const char* type;
  };
  const Case cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-AbC123.js", "text/javascript"},
      {"/assets/worker.mjs", "text/javascript"},
      {"/assets/index-AbC123.css", "text/css; charset=utf-8"},
      {"/ecp.json", "application/json"},
      {"/manifest.webmanifest", "application/manifest+json"},
      {"/favicon.svg", "image/svg+xml"},
      {"/favicon.png", "image/png"},
      {"/favicon.ico", "image/x-icon"},
      {"/banner.jpg", "image/jpeg"},
      {"/banner.jpeg", "image/jpeg"},
      {"/assets/geist-latin-400-normal.woff", "font/woff"},
      {"/assets/geist-latin-400-normal.woff2", "font/woff2"},
      {"/tree-sitter.wasm", "application/wasm"},
      {"/sounds/soft-chime.mp3", "audio/mpeg"},
      {"/AgentWelcome.md", "text/markdown; charset=utf-8"},
      {"/robots.txt", "text/plain; charset=utf-8"},
      {"/sitemap.xml", "application/xml"},
      {"/FAVICON.PNG", "image/png"},
      {"/app.js?v=3#x", "text/javascript"},
      {"/sounds/.gitkeep", "application/octet-stream"},
      {"/README", "application/octet-stream"},
      {"/archive.tar.gz", "application/octet-stream"},
      {"/folder.js/file", "application/octet-stream"},
      {"", "application/octet-stream"},
  };
  for (const Case& c : cases) EXPECT_EQ(mime_type_for(c.path), c.type) << c.path;
}

}  // namespace
}  // namespace quorvex::assets
