#include "terminal/toolchain_detection.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <system_error>

#include "support/files.h"
#include "support/text.h"
#include "system/program_launch.h"
#include "system/program_search.h"
#include "terminal/toolchain_probe_keep.h"

namespace quorvex::terminal {
namespace {

namespace fs = std::filesystem;

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}
bool text_contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool is_project_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// A project file's text; none when it is missing, no regular file, unreadable or not UTF-8.
std::optional<std::string> read_project_file(const fs::path& path) {
  if (!is_project_file(path)) return std::nullopt;
  Result<std::string> text = read_text_file(path);
  if (!text.ok()) return std::nullopt;
  return std::move(text).value();
}

// The lines of a project file: split at "\n", a trailing "\r" removed, trimmed.
std::vector<std::string> project_lines(std::string_view text) {
  std::vector<std::string> lines;
  for_each_line(text, [&](std::string_view line) { lines.push_back(trimmed(line)); });
  return lines;
}

std::string_view drop_leading(std::string_view text, std::string_view characters) {
  const std::size_t start = text.find_first_not_of(characters);
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

std::string_view strip_both_ends(std::string_view text, char c) {
  while (!text.empty() && text.front() == c) text.remove_prefix(1);
  while (!text.empty() && text.back() == c) text.remove_suffix(1);
  return text;
}

// The value of a "key = value" or "key: value" line: the rest after the key with its leading blanks, ":" and
// "=" dropped, trimmed, then stripped of double quotes and of single quotes at both ends.
std::string setting_value(std::string_view line, std::string_view key, std::string_view leading) {
  std::string_view rest = trim_white_space(drop_leading(line.substr(key.size()), leading));
  return std::string(strip_both_ends(strip_both_ends(rest, '"'), '\''));
}

std::string_view without_leading_v(std::string_view text) { return drop_leading(text, "v"); }

std::optional<std::uint32_t> parse_part(std::string_view part) {
  if (!part.empty() && part.front() == '+') part.remove_prefix(1);
  if (part.empty() || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
  return value;
}

std::string version_text(const MajorMinor& version) {
  return std::to_string(version.first) + "." + std::to_string(version.second);
}

std::optional<Json> read_package_json(const fs::path& folder) {
  std::optional<std::string> text = read_project_file(folder / "package.json");
  if (!text) return std::nullopt;
  Result<Json> parsed = parse_json(*text);
  if (!parsed.ok()) return std::nullopt;
  return std::move(parsed).value();
}

// A non-blank string member of an object, trimmed.
std::string string_member(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return {};
  return trimmed(found->get<std::string>());
}

ToolchainBinary binary_of(const ToolchainProbe& probe, bool in_declared_range) {
  return {probe.name, probe.version, probe.path, true, in_declared_range, false};
}

std::string node_verify(const fs::path& folder, const std::optional<Json>& package) {
  if (!package) return {};
  auto scripts = package->is_object() ? package->find("scripts") : package->end();
  if (package->is_object() && scripts != package->end() && scripts->is_object()) {
    for (const char* key : {"typecheck", "type-check", "check"}) {
      if (!string_member(*scripts, key).empty()) return detect_package_manager(folder) + " run " + key;
    }
  }
  if (is_project_file(folder / "node_modules" / ".bin" / "tsc")) return "./node_modules/.bin/tsc --noEmit";
  return "npx -p typescript tsc --noEmit";
}

std::optional<ToolchainRecord> detect_node(const fs::path& folder, const ToolchainProbes& probes) {
  ToolchainRecord record;
  record.language = "node";
  const std::optional<Json> package = read_package_json(folder);
  if (package && package->is_object()) {
    auto engines = package->find("engines");
    if (engines != package->end()) record.declared = string_member(*engines, "node");
    if (!record.declared.empty()) record.declared_source = "package.json";
  }
  const std::optional<ToolchainProbe> probe = probe_toolchain_binary("node", probes);
  if (!probe) return std::nullopt;

  bool in_range = true;
  const std::optional<MajorMinor> found =
      parse_major_minor(without_leading_v(trim_white_space(probe->version)));
  const std::string_view declared = trim_white_space(record.declared);
  if (found && starts_with(declared, ">=")) {
    if (auto floor = parse_major_minor(without_leading_v(trim_white_space(declared.substr(2))))) {
      in_range = !(*found < *floor);
    }
  }
  record.verify = node_verify(folder, package);
  record.binaries.push_back(binary_of(*probe, in_range));
  return record;
}

std::optional<ToolchainRecord> detect_rust(const fs::path& folder, const ToolchainProbes& probes) {
  ToolchainRecord record;
  record.language = "rust";
  if (std::optional<std::string> text = read_project_file(folder / "rust-toolchain.toml")) {
    for (const std::string& line : project_lines(*text)) {
      if (!starts_with(line, "channel")) continue;
      const std::string value = setting_value(line, "channel", "= ");
      if (value.empty()) continue;
      record.declared = value;
      record.declared_source = "rust-toolchain.toml";
      break;
    }
  }
  if (record.declared.empty() && is_project_file(folder / "Cargo.toml"))
    record.declared_source = "Cargo.toml";
  const std::optional<ToolchainProbe> probe = probe_toolchain_binary("rustc", probes);
  if (!probe) return std::nullopt;
  record.binaries.push_back(binary_of(*probe, true));
  return record;
}

// What a Python project declares: a set of classifier versions, or a lower bound.
struct PythonDeclaration {
  std::set<MajorMinor> versions;
  std::optional<MajorMinor> floor;
  std::string text;
  std::string source;
};

std::optional<PythonDeclaration> setup_cfg_declaration(const fs::path& folder) {
  std::optional<std::string> text = read_project_file(folder / "setup.cfg");
  if (!text) return std::nullopt;
  constexpr std::string_view kClassifier = "Programming Language :: Python :: ";
  std::set<MajorMinor> versions;
  std::optional<MajorMinor> requirement;
  for (const std::string& line : project_lines(*text)) {
    if (starts_with(line, "python_requires")) {
      const std::string value = setting_value(line, "python_requires", " :=");
      requirement.reset();
      if (starts_with(value, ">="))
        requirement = parse_major_minor(trim_white_space(std::string_view(value).substr(2)));
    } else if (starts_with(line, kClassifier)) {
      const std::string_view rest = std::string_view(line).substr(kClassifier.size());
      if (rest == "3" || rest == "3 :: Only") continue;
      const std::size_t dot = rest.find('.');
      if (dot == std::string_view::npos) continue;
      const std::size_t next = rest.find('.', dot + 1);
      const auto major = parse_part(rest.substr(0, dot));
      const auto minor =
          parse_part(rest.substr(dot + 1, next == std::string_view::npos ? next : next - dot - 1));
      if (major && minor && *major == 3) versions.insert({3, *minor});
    }
  }
  PythonDeclaration declaration;
  declaration.source = "setup.cfg";
  if (!versions.empty()) {
    declaration.text = version_text(*versions.begin());
    if (versions.size() > 1) declaration.text += "\u2013" + version_text(*versions.rbegin());
    declaration.versions = std::move(versions);
    return declaration;
  }
  if (!requirement) return std::nullopt;
  declaration.floor = requirement;
  declaration.text = version_text(*requirement);
  return declaration;
}

std::optional<PythonDeclaration> pyproject_declaration(const fs::path& folder) {
  std::optional<std::string> text = read_project_file(folder / "pyproject.toml");
  if (!text) return std::nullopt;
  for (const std::string& line : project_lines(*text)) {
    if (!starts_with(line, "requires-python")) continue;
    const std::string value = setting_value(line, "requires-python", " :=");
    if (!starts_with(value, ">=")) return std::nullopt;
    std::optional<MajorMinor> floor = parse_major_minor(trim_white_space(std::string_view(value).substr(2)));
    if (!floor) return std::nullopt;
    PythonDeclaration declaration;
    declaration.floor = floor;
    declaration.text = ">=" + version_text(*floor);
    declaration.source = "pyproject.toml";
    return declaration;
  }
  return std::nullopt;
}

std::string python_verify(const fs::path& folder) {
  if (std::optional<std::string> text = read_project_file(folder / "tox.ini")) {
    std::string section;
    std::string change_folder;
    std::string commands;
    for (const std::string& line : project_lines(*text)) {
      if (!line.empty() && line.front() == '[' && line.back() == ']') {
        if (section == "testenv" && text_contains(commands, "runtests.py")) break;
        std::string_view name = line;
        while (!name.empty() && (name.front() == '[' || name.front() == ']')) name.remove_prefix(1);
        while (!name.empty() && (name.back() == '[' || name.back() == ']')) name.remove_suffix(1);
        section = std::string(name);
        continue;
      }
      if (section != "testenv") continue;
      if (starts_with(line, "changedir")) {
        change_folder = trimmed(drop_leading(std::string_view(line).substr(9), "= "));
      } else if (starts_with(line, "commands")) {
        commands = trimmed(drop_leading(std::string_view(line).substr(8), "= "));
      } else if (text_contains(line, "runtests.py")) {
        commands = line;
      }
    }
    if (text_contains(commands, "runtests.py"))
      return change_folder == "tests" ? "/tests/runtests.py" : "/runtests.py";
  }
  return is_project_file(folder / "tests" / "runtests.py") ? "/tests/runtests.py" : "";
}

std::optional<ToolchainRecord> detect_python(const fs::path& folder, const ToolchainProbes& probes) {
  std::optional<PythonDeclaration> declaration = setup_cfg_declaration(folder);
  if (!declaration) declaration = pyproject_declaration(folder);
  std::optional<ToolchainProbe> probe = probe_toolchain_binary("python", probes);
  if (!probe) probe = probe_toolchain_binary("python3", probes);
  if (!probe) return std::nullopt;

  bool in_range = true;
  if (declaration && probe->parsed) {
    in_range = declaration->versions.empty() ? !(*probe->parsed < *declaration->floor)
                                             : declaration->versions.count(*probe->parsed) > 0;
  }
  ToolchainRecord record;
  record.language = "python";
  if (declaration) {
    record.declared = declaration->text;
    record.declared_source = declaration->source;
  }
  record.verify = python_verify(folder);
  record.binaries.push_back(binary_of(*probe, in_range));
  return record;
}

std::string json_text_member(const Json& object, const char* key) { return string_member(object, key); }

bool json_true_member(const Json& object, const char* key) {
  auto found = object.find(key);
  return found != object.end() && found->is_boolean() && found->get<bool>();
}

}  // namespace

Json toolchain_record_to_json(const ToolchainRecord& record) {
  Json binaries = Json::array();
  for (const ToolchainBinary& binary : record.binaries) {
    binaries.push_back(Json{{"name", binary.name},
                            {"version", binary.version},
                            {"path", binary.path},
                            {"default", binary.is_default},
                            {"inDeclaredRange", binary.in_declared_range},
                            {"nearest", binary.nearest}});
  }
  return Json{{"language", record.language},
              {"declared", record.declared},
              {"declaredSource", record.declared_source},
              {"verify", record.verify},
              {"binaries", std::move(binaries)}};
}

std::optional<ToolchainRecord> toolchain_record_from_json(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  ToolchainRecord record;
  record.language = json_text_member(value, "language");
  if (record.language.empty()) return std::nullopt;
  record.declared = json_text_member(value, "declared");
  record.declared_source = json_text_member(value, "declaredSource");
  record.verify = json_text_member(value, "verify");
  auto binaries = value.find("binaries");
  if (binaries != value.end() && binaries->is_array()) {
    for (const Json& item : *binaries) {
      if (!item.is_object()) continue;
      ToolchainBinary binary;
      binary.name = json_text_member(item, "name");
      if (binary.name.empty()) continue;
      binary.version = json_text_member(item, "version");
      binary.path = json_text_member(item, "path");
      binary.is_default = json_true_member(item, "default");
      binary.in_declared_range = json_true_member(item, "inDeclaredRange");
      binary.nearest = json_true_member(item, "nearest");
      record.binaries.push_back(std::move(binary));
    }
  }
  return record;
}

std::optional<MajorMinor> parse_major_minor(std::string_view text) {
  if (text.empty() || text.front() == '.') return std::nullopt;
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) {
    auto major = parse_part(text);
    if (!major) return std::nullopt;
    return MajorMinor{*major, 0};
  }
  const std::size_t next = text.find('.', dot + 1);
  const std::string_view minor_text =
      text.substr(dot + 1, next == std::string_view::npos ? next : next - dot - 1);
  if (minor_text.empty()) return std::nullopt;
  auto major = parse_part(text.substr(0, dot));
  auto minor = parse_part(minor_text);
  if (!major || !minor) return std::nullopt;
  return MajorMinor{*major, *minor};
}

std::string detect_package_manager(const fs::path& project_folder) {
  auto exists = [&](const char* name) {
    std::error_code error;
    return fs::exists(project_folder / name, error);
  };
  if (exists("pnpm-lock.yaml")) return "pnpm";
  if (exists("bun.lockb")) return "bun";
  if (exists("yarn.lock")) return "yarn";
  return "npm";
}

std::optional<ToolchainProbe> probe_toolchain_binary(std::string_view name, const ToolchainProbes& probes) {
  if (!probes.run || name.find('/') != std::string_view::npos) return std::nullopt;
  const std::optional<fs::path> binary = system::find_program_outside(name, probes.search_path, probes.agent_writable);
  if (!binary) return std::nullopt;
  // The program's stamp is taken before it runs: a change after it gives another one at the next probe.
  std::optional<ToolchainProbeQuestion> question;
  system::ProgramStamp stamp;
  if (probes.keep) {
    question = ToolchainProbeQuestion{std::string(name), probes.search_path, probes.agent_writable, probes.settings,
                                      *binary};
    stamp = probes.keep->stamp(*binary);
    if (std::optional<ToolchainProbe> kept = probes.keep->find(*question, stamp)) return kept;
  }
  Result<system::CapturedRun> run = probes.run({binary->string(), "--version"}, probes.time_limit);
  if (!run.ok() || run->timed_out) return std::nullopt;

  const std::string out = to_valid_utf8(run->out);
  const std::string err = to_valid_utf8(run->err);
  const std::string& shown = trim_white_space(out).empty() ? err : out;
  std::string_view line = shown;
  line = line.substr(0, line.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  line = trim_white_space(line);
  if (line.empty()) return std::nullopt;

  ToolchainProbe probe;
  probe.name = std::string(name);
  if (starts_with(line, "Python ")) {
    probe.version = trimmed(line.substr(7));
  } else if (starts_with(line, "rustc ")) {
    const std::string_view rest = trim_white_space(line.substr(6));
    std::size_t end = 0;
    while (end < rest.size()) {
      char32_t code_point = 0;
      const std::size_t length = decode_utf8_at(rest, end, code_point);
      if (length != 0 && is_white_space(code_point)) break;
      end += length == 0 ? 1 : length;
    }
    probe.version = std::string(rest.substr(0, end));
  } else {
    probe.version = std::string(without_leading_v(line));
  }
  probe.parsed = parse_major_minor(without_leading_v(probe.version));
  probe.path = binary->string();
  std::replace(probe.path.begin(), probe.path.end(), '\\', '/');
  if (question) probes.keep->keep(std::move(*question), std::move(stamp), probe);
  return probe;
}

std::optional<ToolchainRecord> detect_project_toolchain(const fs::path& project_folder,
                                                        const ToolchainProbes& probes,
                                                        std::string_view language) {
  if (language == "node") return detect_node(project_folder, probes);
  if (language == "rust") return detect_rust(project_folder, probes);
  if (language == "python") return detect_python(project_folder, probes);
  return std::nullopt;
}

}  // namespace quorvex::terminal
