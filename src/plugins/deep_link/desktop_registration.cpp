#include "plugins/deep_link/desktop_registration.h"

#include <system_error>

#include "support/files.h"

namespace quorvex::plugins::deep_link {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDefaultSection = "[Default Applications]";

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool is_section_header(std::string_view line) {
  line = trim(line);
  return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

// The key of a "key=value" line, or "" for comments and other lines.
std::string_view line_key(std::string_view line) {
  const std::string_view trimmed = trim(line);
  if (trimmed.empty() || trimmed.front() == '#') return {};
  const auto equals = trimmed.find('=');
  if (equals == std::string_view::npos) return {};
  return trim(trimmed.substr(0, equals));
}

std::string_view line_value(std::string_view line) { return trim(line.substr(line.find('=') + 1)); }

Status write_if_changed(const fs::path& path, const std::string& content, fs::perms mode) {
  auto current = read_text_file(path);
  if (current && *current == content) return {};
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (error) return Err("could not create " + path.parent_path().string() + ": " + error.message());
  if (auto written = write_file_atomic(path, content, mode); !written) {
    return Err("could not write " + path.string() + ": " + written.error());
  }
  return {};
}

}  // namespace

Result<std::string> exec_line(const fs::path& executable) {
  const std::string path = executable.string();
  if (path.find_first_of("\n\r") != std::string::npos) {
    return Err("the executable path cannot be written into a desktop entry: " + path);
  }
  // Characters the Exec key reserves; an argument holding any is quoted.
  constexpr std::string_view kReserved = " \t\"'\\><~|&;$*?#()`";
  std::string argument;
  if (path.find_first_of(kReserved) == std::string::npos) {
    argument = path;
  } else {
    argument = "\"";
    for (char c : path) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') argument.push_back('\\');
      argument.push_back(c);
    }
    argument += "\"";
  }
  // Field codes: a literal "%" is written "%%". Then the string-value escape:
  // every backslash is doubled.
  std::string out;
  for (char c : argument) {
    if (c == '%') {
      out += "%%";
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out.push_back(c);
    }
  }
  return out + " %u";
}

Result<std::string> desktop_entry_text(const fs::path& executable, const std::vector<std::string>& schemes) {
  auto exec = exec_line(executable);
  if (!exec) return Err(exec.error());
  std::string mime_types;
  for (const auto& scheme : schemes) mime_types += "x-scheme-handler/" + scheme + ";";
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Quorvex\n"
         "Exec=" + *exec + "\n"
         "Terminal=false\n"
         "NoDisplay=true\n"
         "MimeType=" + mime_types + "\n";
}

std::string with_default_scheme_handlers(std::string_view current, const std::vector<std::string>& schemes,
                                         std::string_view desktop_file) {
  std::vector<std::string> lines = split_lines(current);

  // The [Default Applications] section: its header line and the line after its last entry.
  std::size_t header = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (trim(lines[i]) == kDefaultSection) {
      header = i;
      break;
    }
  }
  if (header == lines.size()) {
    while (!lines.empty() && trim(lines.back()).empty()) lines.pop_back();
    if (!lines.empty()) lines.emplace_back();
    lines.emplace_back(kDefaultSection);
    header = lines.size() - 1;
  }
  auto section_end = [&] {
    std::size_t end = header + 1;
    while (end < lines.size() && !is_section_header(lines[end])) ++end;
    // New entries go right after the section's last non-blank line.
    while (end > header + 1 && trim(lines[end - 1]).empty()) --end;
    return end;
  };

  for (const auto& scheme : schemes) {
    const std::string key = "x-scheme-handler/" + scheme;
    const std::string wanted = key + "=" + std::string(desktop_file);
    bool found = false;
    for (std::size_t i = header + 1; i < lines.size() && !is_section_header(lines[i]);) {
      if (line_key(lines[i]) != key) {
        ++i;
        continue;
      }
      if (found) {
        // A repeated entry for the same key would contradict the one kept.
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      found = true;
      const std::string_view value = line_value(lines[i]);
      const std::string_view first = value.substr(0, value.find(';'));
      if (trim(first) != desktop_file) lines[i] = wanted;
      ++i;
    }
    if (!found) lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(section_end()), wanted);
  }

  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

Status register_url_handler(const fs::path& executable, const std::vector<std::string>& schemes,
                            const RegistrationPaths& paths) {
  if (schemes.empty()) return {};
  auto entry = desktop_entry_text(executable, schemes);
  if (!entry) return Err(entry.error());
  if (auto written = write_if_changed(paths.applications_dir / std::string(kHandlerDesktopFile), *entry,
                                      static_cast<fs::perms>(0644));
      !written) {
    return written;
  }
  // A mimeapps.list kept as a link (dotfile managers do that) is edited where
  // it points, and keeps its permissions.
  fs::path list = paths.mimeapps_list;
  std::string current;
  fs::perms mode = static_cast<fs::perms>(0644);
  std::error_code error;
  if (fs::exists(list, error)) {
    list = fs::canonical(list, error);
    if (error) return Err("could not resolve " + paths.mimeapps_list.string() + ": " + error.message());
    mode = fs::status(list, error).permissions() & fs::perms::mask;
    auto text = read_text_file(list);
    if (!text) return Err("could not read " + list.string() + ": " + text.error());
    current = std::move(text).value();
  }
  const std::string updated = with_default_scheme_handlers(current, schemes, kHandlerDesktopFile);
  if (updated == current) return {};
  return write_if_changed(list, updated, mode);
}

}  // namespace quorvex::plugins::deep_link
