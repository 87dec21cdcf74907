// Build-time tool: turns a folder of front-end files into a C++ source that
// carries every file as one Brotli stream, plus one CSP hash per script file
// and one per inline script and style of each HTML page, as the front end's
// build listed them in the folder's page-policy.json.
//
//   quorvex-embed-assets <dist folder> <output.cpp>
//
// A missing folder yields an empty table, so the core still builds before the
// front end has been built once.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <brotli/encode.h>
#include <nlohmann/json.hpp>

#include "assets/web_edition_files.h"

namespace fs = std::filesystem;

namespace {

// 11 is the densest setting but several times slower; 9 keeps a cold build
// quick and costs only a few percent of size.
constexpr int kBrotliQuality = 9;
constexpr int kBrotliWindow = 22;
constexpr std::size_t kLiteralLineBytes = 96;

struct Asset {
  std::string key;  // "/assets/index.js"
  std::string bytes;
  std::string compressed;
};

bool read_file(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return false;
  out = std::move(buffer).str();
  return true;
}

bool is_text_name(std::string_view key) {
  for (std::string_view ext : {".html", ".js", ".mjs", ".css", ".json", ".webmanifest", ".svg", ".md",
                               ".txt", ".xml"}) {
    if (key.size() >= ext.size() && key.substr(key.size() - ext.size()) == ext) return true;
  }
  return false;
}

bool compress(const Asset& asset, std::string& out) {
  std::size_t bound = BrotliEncoderMaxCompressedSize(asset.bytes.size());
  if (bound == 0) bound = asset.bytes.size() + 1024;
  out.resize(bound);
  std::size_t written = out.size();
  BrotliEncoderMode mode = is_text_name(asset.key) ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC;
  if (!BrotliEncoderCompress(kBrotliQuality, kBrotliWindow, mode, asset.bytes.size(),
                             reinterpret_cast<const uint8_t*>(asset.bytes.data()), &written,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    return false;
  }
  out.resize(written);
  return true;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// One hash of an inline element of a page, as a content security policy names it.
struct PageHash {
  std::string page;  // "/index.html"
  std::string kind;  // "script" or "style"
  std::string hash;  // "'sha256-...'"
};

// The front end's build names every script file and inline element of its pages by hash in
// page-policy.json (frontend/build/page-policy.mjs); the table carries those of the files it holds.
struct PolicyHashes {
  std::vector<std::string> scripts;  // per script file, in table order
  std::vector<PageHash> pages;       // per inline element, in page order, then document order
};

bool is_hash(const nlohmann::json& value) {
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  return text.starts_with("'sha256-") && text.ends_with("'") && text.size() > 10;
}

bool read_policy_hashes(const fs::path& file, const std::vector<Asset>& assets, PolicyHashes& out,
                        std::string& error) {
  std::string text;
  if (!read_file(file, text)) {
    error = file.string() + " is missing: build the front end again (cd frontend && npm run build)";
    return false;
  }
  const nlohmann::json policy = nlohmann::json::parse(text, nullptr, false);
  if (!policy.is_object() || !policy.contains("scripts") || !policy["scripts"].is_object() ||
      !policy.contains("pages") || !policy["pages"].is_object()) {
    error = file.string() + " is not a page policy: build the front end again";
    return false;
  }
  const nlohmann::json& scripts = policy["scripts"];
  const nlohmann::json& pages = policy["pages"];
  for (const Asset& asset : assets) {
    if (ends_with(asset.key, ".js")) {
      auto hash = scripts.find(asset.key);
      if (hash == scripts.end() || !is_hash(*hash)) {
        error = file.string() + " names no hash of " + asset.key + ": build the front end again";
        return false;
      }
      out.scripts.push_back(hash->get<std::string>());
    } else if (ends_with(asset.key, ".html")) {
      auto elements = pages.find(asset.key);
      if (elements == pages.end() || !elements->is_array()) {
        error = file.string() + " names no inline elements of " + asset.key + ": build the front end again";
        return false;
      }
      for (const nlohmann::json& element : *elements) {
        const nlohmann::json kind = element.is_object() ? element.value("kind", nlohmann::json()) : nlohmann::json();
        const nlohmann::json hash = element.is_object() ? element.value("hash", nlohmann::json()) : nlohmann::json();
        if (!(kind == "script" || kind == "style") || !is_hash(hash)) {
          error = file.string() + " has a malformed inline element of " + asset.key;
          return false;
        }
        out.pages.push_back({asset.key, kind.get<std::string>(), hash.get<std::string>()});
      }
    }
  }
  return true;
}

// A C++ string literal body. Octal escapes always take three digits, so a
// following digit can never join the escape; '?' is escaped so no "??x"
// sequence reads as a trigraph.
void write_literal(std::ostream& out, std::string_view bytes) {
  static const char kOctal[] = "01234567";
  std::string line;
  std::size_t in_line = 0;
  out << "    \"";
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
      line.push_back(static_cast<char>(c));
    } else {
      line.push_back('\\');
      line.push_back(kOctal[(c >> 6) & 7]);
      line.push_back(kOctal[(c >> 3) & 7]);
      line.push_back(kOctal[c & 7]);
    }
    if (++in_line == kLiteralLineBytes) {
      out << line << "\"\n    \"";
      line.clear();
      in_line = 0;
    }
  }
  out << line << "\"";
}

std::string cpp_literal(std::string_view text) {
  std::ostringstream out;
  write_literal(out, text);
  std::string s = out.str();
  return s.substr(4);  // drop the indent
}

std::string generate(const std::vector<Asset>& assets, const std::vector<std::string>& hashes,
                     const std::vector<PageHash>& page_hashes) {
  std::ostringstream out;
  out << "// Generated by tools/embed_assets.cpp from the front-end build. Do not edit.\n"
         "#include \"assets/embedded_asset_table.h\"\n\n"
         "#if defined(__GNUC__)\n"
         "#pragma GCC diagnostic ignored \"-Woverlength-strings\"\n"
         "#endif\n\n"
         "namespace quorvex::assets {\n"
         "namespace {\n\n";
  for (std::size_t i = 0; i < assets.size(); ++i) {
    out << "// " << assets[i].key << " (" << assets[i].bytes.size() << " bytes)\n";
    out << "constexpr char kAsset" << i << "[] =\n";
    write_literal(out, assets[i].compressed);
    out << ";\n\n";
  }
  if (!assets.empty()) {
    out << "constexpr EmbeddedAsset kAssets[] = {\n";
    for (std::size_t i = 0; i < assets.size(); ++i) {
      out << "    {std::string_view(" << cpp_literal(assets[i].key) << ", " << assets[i].key.size()
          << "), std::string_view(kAsset" << i << ", " << assets[i].compressed.size() << "), "
          << assets[i].bytes.size() << "},\n";
    }
    out << "};\n\n";
  }
  if (!hashes.empty()) {
    out << "constexpr std::string_view kScriptHashes[] = {\n";
    for (const std::string& hash : hashes) out << "    " << cpp_literal(hash) << ",\n";
    out << "};\n\n";
  }
  if (!page_hashes.empty()) {
    out << "constexpr EmbeddedPageHash kPageHashes[] = {\n";
    for (const PageHash& entry : page_hashes) {
      out << "    {" << cpp_literal(entry.page) << ", " << cpp_literal(entry.kind) << ", " << cpp_literal(entry.hash)
          << "},\n";
    }
    out << "};\n\n";
  }
  out << "}  // namespace\n\n";
  out << "std::span<const EmbeddedPageHash> embedded_page_hashes() { return "
      << (page_hashes.empty() ? "{}" : "kPageHashes") << "; }\n\n";
  out << "std::span<const EmbeddedAsset> embedded_assets() { return "
      << (assets.empty() ? "{}" : "kAssets") << "; }\n\n";
  out << "std::span<const std::string_view> embedded_script_hashes() { return "
      << (hashes.empty() ? "{}" : "kScriptHashes") << "; }\n\n";
  out << "}  // namespace quorvex::assets\n";
  return out.str();
}

// Writes next to the target and renames, so an interrupted run never leaves
// half a table behind. An unchanged table is left untouched, so rebuilding the
// front end with the same result does not recompile the core.
bool write_output(const fs::path& target, const std::string& text) {
  std::string existing;
  if (read_file(target, existing) && existing == text) return true;
  std::error_code ec;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  fs::path temporary = target;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out.flush()) return false;
  }
  fs::rename(temporary, target, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << (argc > 0 ? argv[0] : "embed_assets") << " <dist folder> <output.cpp>\n";
    return 2;
  }
  const fs::path root = argv[1];
  const fs::path output = argv[2];

  std::vector<Asset> assets;
  std::error_code ec;
  if (fs::is_directory(root, ec)) {
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      Asset asset;
      asset.key = "/" + fs::relative(it->path(), root).generic_string();
      if (quorvex::assets::is_web_edition_file(asset.key)) continue;
      if (!read_file(it->path(), asset.bytes)) {
        std::cerr << "embed_assets: cannot read " << it->path() << "\n";
        return 1;
      }
      assets.push_back(std::move(asset));
    }
    if (ec) {
      std::cerr << "embed_assets: cannot list " << root << ": " << ec.message() << "\n";
      return 1;
    }
  }
  std::sort(assets.begin(), assets.end(), [](const Asset& a, const Asset& b) { return a.key < b.key; });

  // Compression dominates the run time; spread the files over the cores.
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  auto worker = [&] {
    for (std::size_t i = next++; i < assets.size(); i = next++) {
      if (!compress(assets[i], assets[i].compressed)) {
        std::cerr << "embed_assets: cannot compress " + assets[i].key + "\n";
        failed = true;
      }
    }
  };
  std::vector<std::thread> workers;
  unsigned cores = std::max(1u, std::min(std::thread::hardware_concurrency(), 16u));
  for (unsigned i = 0; i < cores; ++i) workers.emplace_back(worker);
  for (std::thread& thread : workers) thread.join();
  if (failed) return 1;

  PolicyHashes hashes;
  if (!assets.empty()) {
    std::string error;
    if (!read_policy_hashes(root / "page-policy.json", assets, hashes, error)) {
      std::cerr << "embed_assets: " << error << "\n";
      return 1;
    }
  }
  std::size_t stored = 0, unpacked = 0;
  for (const Asset& asset : assets) {
    stored += asset.compressed.size();
    unpacked += asset.bytes.size();
  }

  if (!write_output(output, generate(assets, hashes.scripts, hashes.pages))) {
    std::cerr << "embed_assets: cannot write " << output << "\n";
    return 1;
  }
  std::cout << "embed_assets: " << assets.size() << " files, " << unpacked << " bytes unpacked, " << stored
            << " bytes stored\n";
  return 0;
}
