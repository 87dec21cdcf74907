// The workspace index on a generated tree of many files: the walk with the
// ignore rules against `rg --files` on the same tree (side by side, medians),
// the whole index build in files per second, the concern lookup's latency for
// questions naming identifiers of the tree, and the build's cost growth from
// N / 10 to N files.
//
// The tree is made from a fixed seed: packages of TypeScript, JavaScript,
// Python, Rust, Go, C, CSS and Markdown files that import each other, a root
// ".gitignore" and nested ones that ignore folders and patterns, a node_modules
// and a target folder, a few large files (1 to 5 MB) and binary files.
//
//   workspace_index_bench [files=50000] [walk_runs=7] [build_runs=3] [questions=100] [keep_folder]
//   workspace_index_bench build-only <tree> <store>
//   workspace_index_bench walk-only <tree> [threads]
//   workspace_index_bench lookup-only <keep_folder> [files=50000] [questions=100]
//
// The walk and the builds use as many threads as the app's full build: one per
// CPU, at most 8. The two one-shot forms run a single build or walk, so that a
// whole-process timer can pair them (a walk against `rg --files`, the build of
// a tree against the build of one a tenth its size).
//
// With `keep_folder` (which must not exist yet) the trees and stores are made
// there and left behind, for a profiler to run the lookups again.
//
// Goals: walk <= 1.2 x rg's wall time (neither pinned to CPUs); concern lookup
// median < 25 ms, worst < 60 ms; build(N) / build(N / 10) <= 11.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench_child_process.h"
#include "testing/temp_dir.h"
#include "workspace/concern_ranked_files.h"
#include "paths/brain_paths.h"
#include "workspace/index_build.h"
#include "workspace/index_store.h"
#include "workspace/workspace_file_rank.h"

namespace {

namespace fs = std::filesystem;
namespace ws = quorvex::workspace;
using Clock = std::chrono::steady_clock;

// As the app sizes its index walk.
const std::size_t kWalkThreads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// splitmix64: the same stream on every standard library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // In [0, bound).
  std::size_t below(std::size_t bound) { return bound ? static_cast<std::size_t>(next() % bound) : 0; }
  std::size_t between(std::size_t low, std::size_t high) { return low + below(high - low + 1); }
  bool chance(unsigned percent) { return below(100) < percent; }
  template <class T>
  const T& pick(const std::vector<T>& items) {
    return items[below(items.size())];
  }

 private:
  std::uint64_t state_;
};

const std::vector<std::string> kWords = {
    "user",     "session",  "token",    "account",  "invoice",  "order",    "payment",  "cart",
    "product",  "catalog",  "search",   "index",    "query",    "cache",    "store",    "render",
    "layout",   "widget",   "button",   "dialog",   "modal",    "theme",    "color",    "font",
    "route",    "handler",  "request",  "response", "header",   "cookie",   "auth",     "login",
    "logout",   "profile",  "avatar",   "upload",   "download", "stream",   "buffer",   "chunk",
    "parser",   "lexer",    "syntax",   "tree",     "node",     "edge",     "graph",    "path",
    "file",     "folder",   "watcher",  "event",    "queue",    "worker",   "job",      "task",
    "schedule", "timer",    "retry",    "backoff",  "limit",    "quota",    "metric",   "gauge",
    "counter",  "trace",    "span",     "logger",   "config",   "setting",  "option",   "flag",
    "feature",  "toggle",   "plugin",   "module",   "package",  "version",  "release",  "deploy",
    "build",    "bundle",   "asset",    "image",    "thumbnail", "video",   "audio",    "codec",
    "socket",   "channel",  "message",  "notify",   "email",    "template", "report",   "export",
    "import",   "migrate",  "schema",   "table",    "column",   "record",   "field",    "value",
    "encode",   "decode",   "hash",     "digest",   "sign",     "verify",   "encrypt",  "decrypt",
    "shipping", "address",  "country",  "region",   "currency", "rate",     "discount", "coupon",
    "review",   "rating",   "comment",  "thread",   "reply",    "vote",     "badge",    "reward",
    "ledger",   "balance",  "transfer", "refund",   "dispute",  "webhook",  "tenant",   "billing",
    "inventory", "warehouse", "supplier", "shipment", "tracking", "courier", "parcel",  "label",
};
const std::vector<std::string> kVerbs = {"get",   "set",    "load",   "save",    "create", "update",
                                         "delete", "find",  "build",  "parse",   "format", "validate",
                                         "apply", "resolve", "handle", "compute", "merge",  "sync"};

// A word list drawn from with Zipf's law (the word of rank r with weight 1 / (r + 1)),
// as words are in real code: a few in most files, most in few.
class Vocabulary {
 public:
  explicit Vocabulary(std::vector<std::string> words) : words_(std::move(words)) {
    double sum = 0;
    for (std::size_t rank = 0; rank < words_.size(); ++rank) {
      sum += 1.0 / static_cast<double>(rank + 1);
      cumulative_.push_back(sum);
    }
  }
  const std::string& pick(Random& random) const {
    const double target = static_cast<double>(random.next() >> 11) / 9007199254740992.0 * cumulative_.back();
    const auto found = std::upper_bound(cumulative_.begin(), cumulative_.end(), target);
    return words_[std::min<std::size_t>(static_cast<std::size_t>(found - cumulative_.begin()), words_.size() - 1)];
  }
  const std::vector<std::string>& words() const { return words_; }

 private:
  std::vector<std::string> words_;
  std::vector<double> cumulative_;
};

// Pronounceable made-up words ("dravon", "kelimu"), distinct from each other.
std::vector<std::string> made_up_words(Random& random, std::size_t count) {
  static const char* const kOnsets[] = {"b", "d", "f", "g", "k", "l", "m", "n", "p", "r", "s", "t", "v", "z",
                                        "br", "dr", "gr", "kl", "pl", "st", "tr", "sh", "ch"};
  static const char* const kVowels[] = {"a", "e", "i", "o", "u", "ai", "ou"};
  std::vector<std::string> words;
  std::set<std::string> seen(kWords.begin(), kWords.end());
  while (words.size() < count) {
    std::string word;
    for (std::size_t syllables = random.between(2, 3); syllables > 0; --syllables) {
      word += kOnsets[random.below(std::size(kOnsets))];
      word += kVowels[random.below(std::size(kVowels))];
    }
    if (random.chance(40)) word += kOnsets[random.below(14)];
    if (seen.insert(word).second) words.push_back(word);
  }
  return words;
}

// Every word of the tree: the domain words, then made-up ones (project names,
// abbreviations, domain jargon), in an order of their own.
Vocabulary global_vocabulary(Random& random) {
  std::vector<std::string> words = kWords;
  for (std::string& word : made_up_words(random, 4000)) words.push_back(std::move(word));
  for (std::size_t i = words.size(); i > 1; --i) std::swap(words[i - 1], words[random.below(i)]);
  return Vocabulary(std::move(words));
}

// A package's own words: a few hundred of the tree's, most of them domain words,
// its most frequent first.
Vocabulary package_vocabulary(Random& random, const Vocabulary& global) {
  std::vector<std::string> words;
  std::set<std::string> taken;
  while (words.size() < 300) {
    const std::string& word = random.chance(50) ? random.pick(kWords) : global.pick(random);
    if (taken.insert(word).second) words.push_back(word);
  }
  return Vocabulary(std::move(words));
}

// The list the text helpers draw words from: the package's own while its files are written.
const Vocabulary* current_words = nullptr;
const std::string& any_word(Random& random) { return current_words->pick(random); }

std::string capitalized(std::string word) {
  if (!word.empty() && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 'a' + 'A');
  return word;
}

enum class Language { kTs, kJs, kPy, kRs, kGo, kC, kCss, kMd };

struct LanguageInfo {
  Language language;
  std::string_view extension;
  unsigned weight;  // out of 100
};
constexpr LanguageInfo kLanguages[] = {
    {Language::kTs, "ts", 30}, {Language::kJs, "js", 14}, {Language::kPy, "py", 15}, {Language::kRs, "rs", 10},
    {Language::kGo, "go", 10}, {Language::kC, "c", 9},    {Language::kCss, "css", 6}, {Language::kMd, "md", 6},
};

bool snake_case(Language language) {
  return language == Language::kPy || language == Language::kRs || language == Language::kC;
}

// An identifier in the language's own style: "loadUserSession" or "load_user_session".
std::string identifier(Random& random, Language language, const std::string& topic) {
  std::vector<std::string> parts = {random.pick(kVerbs), topic, any_word(random)};
  if (random.chance(30)) parts.pop_back();
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (snake_case(language)) {
      out += (i ? "_" : "") + parts[i];
    } else {
      out += i ? capitalized(parts[i]) : parts[i];
    }
  }
  return out;
}

struct SourceFile {
  std::string folder;  // relative to the root, "/" separated
  std::string stem;
  Language language;
  std::vector<std::string> identifiers;
  std::string topic;
  std::size_t package = 0;
};

std::string extension_of(Language language) {
  for (const LanguageInfo& info : kLanguages) {
    if (info.language == language) return std::string(info.extension);
  }
  return "txt";
}

std::string relative_path(const SourceFile& file) {
  return file.folder + "/" + file.stem + "." + extension_of(file.language);
}

// The import specifier from one folder to a file of another ("./a", "../b/c").
std::string relative_specifier(const std::string& from_folder, const std::string& to_folder,
                               const std::string& to_stem) {
  const fs::path relative = fs::path(to_folder).lexically_relative(from_folder) / to_stem;
  std::string text = relative.lexically_normal().generic_string();
  if (text.rfind("../", 0) != 0) text = "./" + text;
  return text;
}

void write_file(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string sentence(Random& random, std::size_t words) {
  std::string out;
  for (std::size_t i = 0; i < words; ++i) out += (i ? " " : "") + any_word(random);
  return out;
}

std::string source_text(Random& random, const SourceFile& file, const std::vector<const SourceFile*>& imports) {
  std::string text;
  const auto& names = file.identifiers;
  auto called = [&](const SourceFile* other) { return other->identifiers.front(); };
  switch (file.language) {
    case Language::kTs:
    case Language::kJs: {
      text += "// " + sentence(random, 8) + "\n";
      for (const SourceFile* other : imports) {
        text += "import { " + called(other) + " } from '" +
                relative_specifier(file.folder, other->folder, other->stem) + "';\n";
      }
      text += "\n";
      for (const std::string& name : names) {
        const bool typed = file.language == Language::kTs;
        text += "/** " + sentence(random, 10) + " */\n";
        text += "export async function " + name + "(" + file.topic + "Id" + (typed ? ": string" : "") +
                ", options" + (typed ? ": Record<string, unknown>" : "") + " = {}) {\n";
        for (std::size_t line = random.between(4, 14); line > 0; --line) {
          const std::string word = any_word(random);
          if (!imports.empty() && random.chance(30)) {
            text += "  const " + word + " = await " + called(random.pick(imports)) + "(" + file.topic + "Id);\n";
          } else {
            text += "  if (options." + word + ") options." + any_word(random) + " = '" + sentence(random, 3) +
                    "';\n";
          }
        }
        text += "  return { " + file.topic + "Id, options };\n}\n\n";
      }
      break;
    }
    case Language::kPy: {
      text += "\"\"\"" + sentence(random, 9) + ".\"\"\"\n";
      for (const SourceFile* other : imports) {
        if (other->folder == file.folder) {
          text += "from ." + other->stem + " import " + called(other) + "\n";
        } else {
          text += "from " + fs::path(other->folder).filename().string() + "." + other->stem + " import " +
                  called(other) + "\n";
        }
      }
      text += "\n";
      for (const std::string& name : names) {
        text += "\ndef " + name + "(" + file.topic + "_id, **options):\n";
        text += "    \"\"\"" + sentence(random, 10) + ".\"\"\"\n";
        for (std::size_t line = random.between(4, 14); line > 0; --line) {
          const std::string word = any_word(random);
          if (!imports.empty() && random.chance(30)) {
            text += "    " + word + " = " + called(random.pick(imports)) + "(" + file.topic + "_id)\n";
          } else {
            text += "    options[\"" + word + "\"] = \"" + sentence(random, 3) + "\"\n";
          }
        }
        text += "    return " + file.topic + "_id, options\n";
      }
      break;
    }
    case Language::kRs: {
      text += "//! " + sentence(random, 9) + "\n";
      for (const SourceFile* other : imports) {
        if (other->folder == file.folder) text += "mod " + other->stem + ";\n";
      }
      for (const SourceFile* other : imports) {
        text += "use crate::" + fs::path(other->folder).filename().string() + "::" + other->stem +
                "::" + called(other) + ";\n";
      }
      text += "\n";
      for (const std::string& name : names) {
        text += "/// " + sentence(random, 10) + "\n";
        text += "pub fn " + name + "(" + file.topic + "_id: &str) -> Result<String, Error> {\n";
        for (std::size_t line = random.between(4, 14); line > 0; --line) {
          const std::string word = any_word(random);
          if (!imports.empty() && random.chance(30)) {
            text += "    let " + word + " = " + called(random.pick(imports)) + "(" + file.topic + "_id)?;\n";
          } else {
            text += "    let " + word + " = \"" + sentence(random, 3) + "\".to_string();\n";
          }
        }
        text += "    Ok(" + file.topic + "_id.to_string())\n}\n\n";
      }
      break;
    }
    case Language::kGo: {
      text += "// Package " + fs::path(file.folder).filename().string() + " " + sentence(random, 8) + "\n";
      text += "package " + fs::path(file.folder).filename().string() + "\n\nimport (\n";
      for (const SourceFile* other : imports) text += "\t\"example.com/app/" + other->folder + "\"\n";
      text += ")\n\n";
      for (const std::string& name : names) {
        const std::string exported = capitalized(name);
        text += "// " + exported + " " + sentence(random, 10) + "\n";
        text += "func " + exported + "(" + file.topic + "ID string) (string, error) {\n";
        for (std::size_t line = random.between(4, 14); line > 0; --line) {
          const std::string word = any_word(random);
          if (!imports.empty() && random.chance(30)) {
            const SourceFile* other = random.pick(imports);
            text += "\t" + word + ", err := " + fs::path(other->folder).filename().string() + "." +
                    capitalized(called(other)) + "(" + file.topic + "ID)\n\tif err != nil {\n\t\treturn \"\", err\n\t}\n"
                    "\t_ = " + word + "\n";
          } else {
            text += "\t_ = \"" + sentence(random, 3) + "\"\n";
          }
        }
        text += "\treturn " + file.topic + "ID, nil\n}\n\n";
      }
      break;
    }
    case Language::kC: {
      text += "/* " + sentence(random, 9) + " */\n#include <stdio.h>\n#include <string.h>\n";
      for (const SourceFile* other : imports) {
        text += "#include \"" + relative_specifier(file.folder, other->folder, other->stem) + ".h\"\n";
      }
      text += "\n";
      for (const std::string& name : names) {
        text += "/* " + sentence(random, 10) + " */\n";
        text += "int " + name + "(const char *" + file.topic + "_id, char *out, size_t size) {\n";
        for (std::size_t line = random.between(4, 14); line > 0; --line) {
          if (!imports.empty() && random.chance(30)) {
            text += "  if (" + called(random.pick(imports)) + "(" + file.topic + "_id, out, size) != 0) return -1;\n";
          } else {
            text += "  strncpy(out, \"" + sentence(random, 3) + "\", size);\n";
          }
        }
        text += "  return 0;\n}\n\n";
      }
      break;
    }
    case Language::kCss: {
      for (const SourceFile* other : imports) {
        if (other->language == Language::kCss) {
          text += "@import \"" + relative_specifier(file.folder, other->folder, other->stem) + ".css\";\n";
        }
      }
      for (const std::string& name : names) {
        std::string kebab;
        for (char c : name) {
          if (c >= 'A' && c <= 'Z') {
            kebab += '-';
            kebab += static_cast<char>(c - 'A' + 'a');
          } else {
            kebab += c == '_' ? '-' : c;
          }
        }
        text += "." + kebab + " {\n  display: flex;\n  color: var(--" + any_word(random) +
                "-color);\n  margin: " + std::to_string(random.below(32)) + "px;\n}\n\n";
      }
      break;
    }
    case Language::kMd: {
      text += "# " + capitalized(file.topic) + " " + any_word(random) + "\n\n";
      for (const std::string& name : names) {
        text += "## `" + name + "`\n\n" + capitalized(sentence(random, 30)) + ".\n\n";
      }
      for (const SourceFile* other : imports) {
        text += "See [" + other->stem + "](" + relative_specifier(file.folder, other->folder, other->stem) + "." +
                extension_of(other->language) + ").\n";
      }
      break;
    }
  }
  return text;
}

std::string random_bytes(Random& random, std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; i += 8) {
    const std::uint64_t word = random.next();
    for (std::size_t k = 0; k < 8 && i + k < size; ++k) bytes[i + k] = static_cast<char>(word >> (8 * k));
  }
  return bytes;
}

// A large generated file of repeated code lines, about `size` bytes.
std::string large_text(Random& random, std::size_t size) {
  std::string text;
  text.reserve(size + 256);
  while (text.size() < size) {
    text += "export const " + identifier(random, Language::kJs, any_word(random)) + " = { " +
            any_word(random) + ": '" + sentence(random, 4) + "', count: " + std::to_string(random.below(10000)) +
            " };\n";
  }
  return text;
}

struct GeneratedTree {
  std::vector<SourceFile> sources;  // the indexable source files (outside ignored places)
  std::size_t files_on_disk = 0;
  std::uintmax_t bytes_on_disk = 0;
};

// About `total` files under `root`: 88 % source files in packages, the rest
// ignored (node_modules, target, folders and patterns of the .gitignore files),
// large and binary files.
// With `write` false the tree is only planned (the same files, nothing written).
GeneratedTree generate_tree(const fs::path& root, std::size_t total, std::uint64_t seed, bool write = true) {
  Random random(seed);
  GeneratedTree tree;
  const Vocabulary global = global_vocabulary(random);
  current_words = &global;
  auto put = [&](const std::string& relative, std::string_view bytes) {
    if (write) write_file(root / relative, bytes);
    ++tree.files_on_disk;
    tree.bytes_on_disk += bytes.size();
  };
  // A git repository's marker, so that rg applies the .gitignore files as git would.
  if (write) {
    write_file(root / ".git" / "HEAD", "ref: refs/heads/main\n");
    write_file(root / ".git" / "info" / "exclude", "# git ls-files --others --exclude-from=.git/info/exclude\n");
  }
  put(".gitignore", "node_modules/\ntarget/\n*.log\n/coverage-report/\ngenerated/\n*.min.js\n!keep.min.js\n.env\n");

  const std::size_t sources = total * 88 / 100;
  const std::size_t node_modules = total * 5 / 100;
  const std::size_t target = total * 3 / 100;
  const std::size_t ignored_inside = total * 2 / 100;  // generated/, *.log, *.snap, fixtures/large/
  const std::size_t large = std::max<std::size_t>(2, total / 2500);
  const std::size_t binary = total - sources - node_modules - target - ignored_inside - large - 1;

  // Folders: packages of areas of modules, 2 to 4 levels below the root.
  std::vector<std::string> folders;
  std::vector<std::size_t> package_of_folder;
  std::vector<std::string> package_names;
  const std::size_t package_count = std::max<std::size_t>(4, total / 1500);
  const std::size_t folder_count = std::max<std::size_t>(8, sources / 28);
  std::vector<Vocabulary> package_words;
  for (std::size_t p = 0; p < package_count; ++p) package_words.push_back(package_vocabulary(random, global));
  for (std::size_t p = 0; p < package_count; ++p) {
    const std::string kind = p % 3 == 0 ? "packages" : p % 3 == 1 ? "services" : "crates";
    package_names.push_back(kind + "/" + kWords[p % kWords.size()] + "-" + std::to_string(p));
    // Some packages have their own ignore rules.
    if (p % 4 == 1) put(package_names.back() + "/.gitignore", "fixtures/large/\n*.snap\ntmp/\n!tmp/keep.md\n");
  }
  for (std::size_t f = 0; f < folder_count; ++f) {
    const std::size_t package = random.below(package_count);
    current_words = &package_words[package];
    std::string folder = package_names[package] + "/src";
    for (std::size_t depth = random.between(1, 3); depth > 0; --depth) folder += "/" + any_word(random);
    folders.push_back(folder);
    package_of_folder.push_back(package);
  }

  // The source files, then their texts (imports point at files made earlier in the same package).
  std::vector<std::vector<std::size_t>> files_of_package(package_count);
  tree.sources.reserve(sources);
  for (std::size_t i = 0; i < sources; ++i) {
    const std::size_t folder = random.below(folders.size());
    SourceFile file;
    file.folder = folders[folder];
    current_words = &package_words[package_of_folder[folder]];
    unsigned roll = static_cast<unsigned>(random.below(100));
    file.language = Language::kMd;
    for (const LanguageInfo& info : kLanguages) {
      if (roll < info.weight) {
        file.language = info.language;
        break;
      }
      roll -= info.weight;
    }
    file.topic = any_word(random);
    file.stem = (snake_case(file.language) ? file.topic + "_" + any_word(random)
                                           : file.topic + capitalized(any_word(random))) +
                std::to_string(i % 97);
    for (std::size_t n = random.between(2, 8); n > 0; --n) {
      file.identifiers.push_back(identifier(random, file.language, file.topic));
    }
    file.package = package_of_folder[folder];
    files_of_package[file.package].push_back(i);
    tree.sources.push_back(std::move(file));
  }
  for (std::size_t i = 0; i < tree.sources.size(); ++i) {
    const SourceFile& file = tree.sources[i];
    current_words = &package_words[file.package];
    std::vector<const SourceFile*> imports;
    const auto& siblings = files_of_package[file.package];
    for (std::size_t n = random.between(0, 6); n > 0 && siblings.size() > 1; --n) {
      const SourceFile& other = tree.sources[random.pick(siblings)];
      if (&other != &file && other.language == file.language) imports.push_back(&other);
    }
    put(relative_path(file), source_text(random, file, imports));
  }

  // Ignored places.
  current_words = &global;
  for (std::size_t i = 0; i < node_modules; ++i) {
    const std::string module = "node_modules/" + any_word(random) + "-" + any_word(random) +
                               std::to_string(i / 12);
    const std::size_t kind = i % 12;
    if (kind == 0) {
      put(module + "/package.json", "{ \"name\": \"" + module + "\", \"version\": \"1.0." +
                                        std::to_string(i) + "\", \"main\": \"index.js\" }\n");
    } else {
      put(module + "/lib/" + any_word(random) + std::to_string(i) + ".js",
          large_text(random, random.between(400, 4000)));
    }
  }
  for (std::size_t i = 0; i < target; ++i) {
    const std::string name = "target/debug/deps/" + any_word(random) + "-" + std::to_string(i);
    if (i % 2) {
      put(name + ".d", name + ": src/lib.rs src/" + any_word(random) + ".rs\n");
    } else {
      put(name + ".rlib", random_bytes(random, random.between(1000, 8000)));
    }
  }
  for (std::size_t i = 0; i < ignored_inside; ++i) {
    const std::string& package = package_names[random.below(package_count)];
    switch (i % 5) {
      case 0:
        put(package + "/generated/" + any_word(random) + std::to_string(i) + ".ts",
            large_text(random, random.between(500, 3000)));
        break;
      case 1:
        put(folders[random.below(folders.size())] + "/" + any_word(random) + std::to_string(i) + ".log",
            sentence(random, 60) + "\n");
        break;
      case 2:
        put(package + "/dist-cache/" + any_word(random) + std::to_string(i) + ".min.js",
            large_text(random, random.between(500, 3000)));
        break;
      default: {
        // Ignored by a package's own .gitignore where it has one, else an ordinary file.
        const std::size_t index = random.below(package_count);
        const std::string place = index % 4 == 1 ? "/fixtures/large/" : "/tmp/";
        put(package_names[index] + place + any_word(random) + std::to_string(i) + ".snap",
            sentence(random, 40) + "\n");
      }
    }
  }
  for (std::size_t i = 0; i < large; ++i) {
    const std::size_t size = random.between(1'000'000, 5'000'000);
    put(package_names[i % package_count] + "/data/bundle-" + std::to_string(i) + ".js", large_text(random, size));
  }
  static const std::vector<std::string> kBinaryExtensions = {"png", "wasm", "woff2", "jpg", "bin", "ico"};
  for (std::size_t i = 0; i < binary; ++i) {
    put(folders[random.below(folders.size())] + "/asset-" + std::to_string(i) + "." + random.pick(kBinaryExtensions),
        random_bytes(random, random.between(512, 32'768)));
  }
  current_words = nullptr;
  return tree;
}

// Realistic free-text questions naming identifiers defined in the tree.
std::vector<std::string> make_questions(const GeneratedTree& tree, std::size_t count, std::uint64_t seed) {
  Random random(seed);
  std::vector<std::string> questions;
  while (questions.size() < count) {
    const SourceFile& file = tree.sources[random.below(tree.sources.size())];
    if (file.language == Language::kCss || file.language == Language::kMd) continue;
    const std::string& name = random.pick(file.identifiers);
    const std::string word = random.pick(kWords);
    switch (questions.size() % 6) {
      case 0: questions.push_back("Where is " + name + " defined and who calls it?"); break;
      case 1: questions.push_back("How does " + name + " handle a missing " + word + "?"); break;
      case 2: questions.push_back("Fix the bug in " + name + ": it returns the wrong " + word + " for the " +
                                  file.topic + " id"); break;
      case 3: questions.push_back("explain the " + file.topic + " " + word + " flow around " + name); break;
      case 4: questions.push_back("add a test for " + name + " when the " + word + " times out"); break;
      default: questions.push_back("Why does " + name + " in " + file.stem + " call the " + word + " service twice?");
    }
  }
  return questions;
}

struct Build {
  double seconds = 0;
  double cpu_seconds = 0;  // the process's CPU time: less shaken by the machine's load than wall time
  std::size_t files = 0;
};

double thread_cpu_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Of every thread of the process: the walk runs on several.
double process_cpu_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The whole build as a workspace gets it: a missing store, walk, index, record.
Build full_build(const fs::path& root, const fs::path& store) {
  (void)ws::remove_store_files(store);
  const auto start = Clock::now();
  const double cpu_start = process_cpu_seconds();
  std::uint64_t files = 0;
  auto built = ws::ensure_workspace_index(
      root, store, [&](std::uint64_t, std::uint64_t total) { files = total; }, kWalkThreads);
  const double took = seconds_since(start);
  const double cpu = process_cpu_seconds() - cpu_start;
  if (!built.ok()) {
    std::fprintf(stderr, "index build failed: %s\n", built.error().c_str());
    std::exit(1);
  }
  return Build{took, cpu, static_cast<std::size_t>(files)};
}

Build median_build(const fs::path& root, const fs::path& store, int runs) {
  std::vector<double> times;
  std::vector<double> cpu_times;
  Build last;
  for (int run = 0; run < runs; ++run) {
    last = full_build(root, store);
    times.push_back(last.seconds);
    cpu_times.push_back(last.cpu_seconds);
  }
  last.seconds = median(times);
  last.cpu_seconds = median(cpu_times);
  return last;
}

std::size_t count_lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Concern lookups and the workspace map ranking for realistic questions; false when one fails.
bool run_lookups(const fs::path& root, const fs::path& store, const GeneratedTree& tree, std::size_t question_count,
                 bool with_map_ranking = true) {
  const std::vector<std::string> questions = make_questions(tree, question_count, 7);
  Clock::time_point start;
  std::vector<double> lookups;
  std::vector<double> lookup_cpu;  // the thread's CPU time: less shaken by the machine's load
  std::vector<double> map_rankings;
  std::size_t answered = 0;
  ws::ConcernSnapshotCache snapshots;  // what the application keeps between lookups
  for (const std::string& question : questions) {
    start = Clock::now();
    const double cpu_start = thread_cpu_seconds();
    auto ranked = ws::list_concern_ranked_files(snapshots, root, store, question, 0);
    lookup_cpu.push_back(thread_cpu_seconds() - cpu_start);
    lookups.push_back(seconds_since(start));
    if (!ranked.ok()) {
      std::fprintf(stderr, "lookup failed: %s\n", ranked.error().c_str());
      return false;
    }
    if (!ranked->core.empty()) ++answered;
    if (!with_map_ranking) continue;
    start = Clock::now();
    auto map = ws::rank_workspace_files(snapshots, root, store, question, 0);
    map_rankings.push_back(seconds_since(start));
    if (!map.ok()) {
      std::fprintf(stderr, "ranking failed: %s\n", map.error().c_str());
      return false;
    }
  }
  const double lookup_median = median(lookups);
  const double lookup_worst = *std::max_element(lookups.begin(), lookups.end());
  std::printf("concern lookup: %zu questions (%zu with files), median %.1f ms, worst %.1f ms (goal median < 25 "
              "ms, worst < 60 ms): %s\n",
              questions.size(), answered, lookup_median * 1e3, lookup_worst * 1e3,
              lookup_median < 0.025 && lookup_worst < 0.060 ? "ok" : "OVER");
  std::printf("concern lookup CPU time: median %.1f ms, worst %.1f ms\n", median(lookup_cpu) * 1e3,
              *std::max_element(lookup_cpu.begin(), lookup_cpu.end()) * 1e3);
  // The process's first lookup reads every file's row; the later ones keep it while the store is unchanged.
  if (lookups.size() > 1) {
    std::printf("concern lookup: first %.1f ms; after it median %.1f ms, worst %.1f ms\n", lookups.front() * 1e3,
                median(std::vector<double>(lookups.begin() + 1, lookups.end())) * 1e3,
                *std::max_element(lookups.begin() + 1, lookups.end()) * 1e3);
  }
  if (with_map_ranking) {
    std::printf("workspace map ranking: median %.1f ms, worst %.1f ms\n", median(map_rankings) * 1e3,
                *std::max_element(map_rankings.begin(), map_rankings.end()) * 1e3);
  }
  std::fflush(stdout);

  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t total = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50000;
  const int walk_runs = argc > 2 ? std::atoi(argv[2]) : 7;
  const int build_runs = argc > 3 ? std::atoi(argv[3]) : 3;
  const std::size_t question_count = argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 100;
  if (argc == 4 && std::string_view(argv[1]) == "build-only") {
    // One build of an existing tree into a fresh store, for a profiler.
    const Build once = full_build(argv[2], argv[3]);
    std::printf("build: %zu files in %.3f s, CPU %.3f s\n", once.files, once.seconds, once.cpu_seconds);
    return 0;
  }
  if (argc >= 3 && argc <= 5 && std::string_view(argv[1]) == "lookup-only") {
    // The concern lookups alone on a kept folder, for a profiler.
    const fs::path kept = argv[2];
    const std::size_t files = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 50000;
    const GeneratedTree tree = generate_tree(kept / "workspace", files, 20261218, false);
    return run_lookups(kept / "workspace", kept / "brain" / std::string(quorvex::paths::kIndexStoreFileName), tree,
                       argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 100, false)
               ? 0
               : 1;
  }
  if ((argc == 3 || argc == 4) && std::string_view(argv[1]) == "walk-only") {
    // One walk of an existing tree, for a whole-process timer against `rg --files`.
    const std::size_t threads = argc == 4 ? std::strtoul(argv[3], nullptr, 10) : kWalkThreads;
    const auto start = Clock::now();
    auto files = ws::collect_indexable_files(argv[2], argv[2], threads);
    const double took = seconds_since(start);
    if (!files.ok()) {
      std::fprintf(stderr, "walk failed: %s\n", files.error().c_str());
      return 1;
    }
    std::printf("walk: %zu files in %.1f ms on %zu threads\n", files->size(), took * 1e3, threads);
    return 0;
  }
  quorvex::testing::TempDir temporary;
  const fs::path base = argc > 5 ? fs::path(argv[5]) : temporary.path();
  if (argc > 5 && fs::exists(base / "brain")) {
    // A kept folder from an earlier run: only the lookups again.
    const GeneratedTree tree = generate_tree(base / "workspace", total, 20261218, false);
    return run_lookups(base / "workspace", base / "brain" / std::string(quorvex::paths::kIndexStoreFileName), tree,
                       question_count)
               ? 0
               : 1;
  }
  const fs::path root = base / "workspace";
  const fs::path small_root = base / "small-workspace";
  const fs::path store = base / "brain" / std::string(quorvex::paths::kIndexStoreFileName);
  const fs::path small_store = base / "small-brain" / std::string(quorvex::paths::kIndexStoreFileName);

  auto start = Clock::now();
  const GeneratedTree tree = generate_tree(root, total, 20261218);
  std::printf("tree: %zu files, %.1f MB, generated in %.1f s\n", tree.files_on_disk,
              static_cast<double>(tree.bytes_on_disk) / 1e6, seconds_since(start));
  std::fflush(stdout);

  // The walk against rg, run after run in turn (one warm-up each first).
  std::vector<double> ours;
  std::vector<double> rg;
  std::size_t our_files = 0;
  std::size_t rg_files = 0;
  for (int run = -1; run < walk_runs; ++run) {
    start = Clock::now();
    auto files = ws::collect_indexable_files(root, root, kWalkThreads);
    const double our_time = seconds_since(start);
    if (!files.ok()) {
      std::fprintf(stderr, "walk failed: %s\n", files.error().c_str());
      return 1;
    }
    our_files = files->size();
    start = Clock::now();
    const quorvex::bench::ChildRun child = quorvex::bench::run_child({"rg", "--files", root.string()});
    const double rg_time = seconds_since(start);
    if (child.exit_code != 0) {
      std::fprintf(stderr, "rg --files failed (exit %d); install ripgrep\n", child.exit_code);
      return 1;
    }
    rg_files = count_lines(child.output);
    if (run >= 0) {
      ours.push_back(our_time);
      rg.push_back(rg_time);
    }
  }
  const double walk_ratio = median(ours) / median(rg);
  std::printf("walk: ours %.1f ms (%zu files, %zu threads), rg --files %.1f ms (%zu files), median of %d: ratio "
              "%.2f (goal <= 1.2): %s\n",
              median(ours) * 1e3, our_files, kWalkThreads, median(rg) * 1e3, rg_files, walk_runs, walk_ratio,
              walk_ratio <= 1.2 ? "ok" : "OVER");
  std::fflush(stdout);

  // The whole build.
  const Build big = median_build(root, store, build_runs);
  std::printf("build: %zu files in %.2f s (median of %d): %.0f files/s\n", big.files, big.seconds, build_runs,
              static_cast<double>(big.files) / big.seconds);
  std::fflush(stdout);

  if (!run_lookups(root, store, tree, question_count)) return 1;

  // Cost growth: the same build on a tree a tenth the size.
  const GeneratedTree small = generate_tree(small_root, total / 10, 20261218);
  const Build little = median_build(small_root, small_store, build_runs * 3);  // cheap: more runs steady it
  const double growth = big.seconds / little.seconds;
  const double cpu_growth = big.cpu_seconds / little.cpu_seconds;
  std::printf("growth: %zu files %.3f s, %zu files %.3f s: ratio %.2f (goal <= 11): %s\n", little.files,
              little.seconds, big.files, big.seconds, growth, growth <= 11 ? "ok" : "OVER");
  std::printf("growth in CPU time: %.3f s against %.3f s: ratio %.2f (goal <= 11): %s\n", little.cpu_seconds,
              big.cpu_seconds, cpu_growth, cpu_growth <= 11 ? "ok" : "OVER");
  (void)small;
  return 0;
}
