#include "app/cli_shim.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <vector>

#include "app/data_dirs.h"
#include "app/utf8_text.h"

namespace quorvex::app {
namespace {

constexpr const char* kShimName = "quorvex";

// Component-wise equality of two paths ("a//b" and "a/b/" name the same).
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  auto parts = [](const std::filesystem::path& p) {
    std::vector<std::string> out;
    for (const auto& part : p) {
      const std::string text = part.string();
      if (!text.empty() && text != ".") out.push_back(text);
    }
    return out;
  };
  return a.is_absolute() == b.is_absolute() && parts(a) == parts(b);
}

std::string random_suffix() {
  std::random_device random;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 12; ++i) out += kHex[random() & 0x0F];
  return out;
}

// Writes `text` to a temporary file beside `target` with `mode` and moves it
// into place, so a reader never sees half a file. Returns false on failure.
bool replace_file(const std::filesystem::path& target, const std::string& text, mode_t mode) {
  const std::filesystem::path temp =
      target.parent_path() / ("." + target.filename().string() + "-" + random_suffix() + ".tmp");
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  std::size_t written = 0;
  while (ok && written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    else written += static_cast<std::size_t>(n);
  }
  ok = ok && ::fchmod(fd, mode) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace

std::optional<std::filesystem::path> current_executable_path() {
  std::error_code error;
  auto path = std::filesystem::canonical("/proc/self/exe", error);
  if (error) return std::nullopt;
  return path;
}

std::string cli_shim_text(const std::filesystem::path& executable) {
  std::string quoted = "'";
  for (char c : executable.string()) {
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  quoted += "'";
  return "#!/bin/sh\nexec " + quoted + " \"$@\"\n";
}

void write_cli_shim(const std::filesystem::path& shim, const std::filesystem::path& executable) {
  if (same_path(shim, executable)) return;
  (void)replace_file(shim, cli_shim_text(executable), 0755);
}

OrderedJson cli_command_list(const std::filesystem::path& executable) {
  OrderedJson list = OrderedJson::object();
  list["bin"] = to_valid_utf8(executable.string());
  list["commands"] = {"oneshot", "handle", "handleit", "roduzazed"};
  return list;
}

void write_cli_shims(const std::filesystem::path& executable) {
  auto config = cli_config_dir();
  if (!config.ok()) return;
  std::error_code ignored;
  std::filesystem::create_directories(*config / "bin", ignored);
  write_cli_shim(*config / "bin" / kShimName, executable);
  if (auto text = to_pretty_json_text(cli_command_list(executable)); text.ok()) {
    (void)replace_file(*config / "cli.json", *text, 0644);
  }

  const char* home = std::getenv("HOME");
  if (home == nullptr || !is_valid_utf8(home)) return;
  const std::filesystem::path local_bin = std::filesystem::path(home) / ".local" / "bin";
  std::filesystem::create_directories(local_bin, ignored);
  write_cli_shim(local_bin / kShimName, executable);
}

}  // namespace quorvex::app
