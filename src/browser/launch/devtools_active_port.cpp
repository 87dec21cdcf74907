#include "browser/launch/devtools_active_port.h"

#include <charconv>
#include <system_error>

#include "support/files.h"

namespace quorvex::browser {

namespace {

std::string_view line_at(std::string_view text, std::size_t& from) {
  const auto end = text.find('\n', from);
  std::string_view line = text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
  from = end == std::string_view::npos ? text.size() : end + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::string_view trimmed_line(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::uint16_t> devtools_port_from_text(std::string_view text) {
  std::size_t from = 0;
  std::string_view line = trimmed_line(line_at(text, from));
  if (!line.empty() && line.front() == '+') line.remove_prefix(1);
  if (line.empty() || line.front() < '0' || line.front() > '9') return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
  if (error != std::errc{} || end != line.data() + line.size() || value > 65535) return std::nullopt;
  // Port 0 reads as 0 but no browser listens there.
  if (value == 0) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::optional<DevToolsActivePort> devtools_active_port_from_text(std::string_view text) {
  const auto port = devtools_port_from_text(text);
  if (!port) return std::nullopt;
  std::size_t from = 0;
  (void)line_at(text, from);
  DevToolsActivePort read{*port, {}};
  const std::string_view path = trimmed_line(line_at(text, from));
  if (!path.empty() && path.front() == '/') read.browser_ws_path = std::string(path);
  return read;
}

std::optional<std::uint16_t> read_devtools_active_port(const std::filesystem::path& file) {
  auto text = read_text_file(file);
  if (!text) return std::nullopt;
  return devtools_port_from_text(*text);
}

std::optional<DevToolsActivePort> read_devtools_active_port_file(const std::filesystem::path& file) {
  auto text = read_text_file(file);
  if (!text) return std::nullopt;
  return devtools_active_port_from_text(*text);
}

void clear_profile_singleton_locks(const std::filesystem::path& profile) {
  for (const char* name : {"SingletonLock", "SingletonCookie", "SingletonSocket"}) {
    std::error_code ignored;
    std::filesystem::remove(profile / name, ignored);
  }
}

}  // namespace quorvex::browser
