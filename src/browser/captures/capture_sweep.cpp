#include "browser/captures/capture_sweep.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "browser/captures/capture_files.h"
#include "browser/launch/agent_browser_paths.h"

namespace quorvex::browser {

namespace {

constexpr std::chrono::seconds kFallbackWait{3600};
constexpr std::chrono::seconds kShortestWait{1};
constexpr int kSweepHour = 4;

}  // namespace

bool is_capture_file_name(std::string_view name) {
  constexpr std::string_view kPrefix = "capture_";
  constexpr std::string_view kSuffix = ".jpg";
  return name.size() > kPrefix.size() + kSuffix.size() && name.substr(0, kPrefix.size()) == kPrefix &&
         name.substr(name.size() - kSuffix.size()) == kSuffix && name.find('/') == std::string_view::npos;
}

Result<std::uint32_t> sweep_browser_captures(const AgentBrowserProcess& process,
                                             std::chrono::system_clock::time_point now) {
  namespace fs = std::filesystem;
  auto folder = browser_captures_dir(process);
  if (!folder) return Err(folder);
  const auto cutoff_system = now - kCaptureRetention;
  // The listing reports file_time_type; place the cutoff on that clock.
  const auto cutoff = fs::file_time_type::clock::from_sys(cutoff_system);

  std::error_code error;
  fs::directory_iterator entries(*folder, error);
  if (error) return Err("Could not read browser captures: " + error.message());
  std::uint32_t deleted = 0;
  for (auto it = fs::begin(entries); it != fs::end(entries); it.increment(error)) {
    if (error) return Err("Could not read browser capture entry: " + error.message());
    const fs::directory_entry& entry = *it;
    const std::string name = entry.path().filename().string();
    if (!is_capture_file_name(name)) continue;
    // Only what the browser tool wrote: a regular file itself, not a link to one elsewhere.
    std::error_code kind_error;
    if (!entry.is_regular_file(kind_error) || kind_error) continue;
    if (entry.is_symlink(kind_error) || kind_error) continue;
    std::error_code time_error;
    const auto written = entry.last_write_time(time_error);
    if (time_error || !(written < cutoff)) continue;
    std::error_code remove_error;
    fs::remove(entry.path(), remove_error);
    if (remove_error) {
      return Err("Could not delete expired capture " + entry.path().string() + ": " + remove_error.message());
    }
    // The report counts the screenshots: a preview is part of its capture.
    if (!is_capture_preview_name(name)) ++deleted;
  }
  if (error) return Err("Could not read browser capture entry: " + error.message());
  return deleted;
}

Result<std::uint32_t> sweep_browser_captures(const AgentBrowserProcess& process) {
  return sweep_browser_captures(process, std::chrono::system_clock::now());
}

std::chrono::seconds next_capture_sweep_delay(std::chrono::system_clock::time_point now) {
  const std::time_t now_seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  if (localtime_r(&now_seconds, &local) == nullptr) return kFallbackWait;
  std::tm target = local;
  target.tm_hour = kSweepHour;
  target.tm_min = 0;
  target.tm_sec = 0;
  target.tm_isdst = -1;
  if (local.tm_hour >= kSweepHour) target.tm_mday += 1;
  const std::time_t target_seconds = std::mktime(&target);
  if (target_seconds == static_cast<std::time_t>(-1)) return kFallbackWait;
  // A 04:00 that a clock change skips comes out normalised to another hour: it is placed all the same,
  // at the instant mktime gives (never in the past, or the wait falls back to an hour).
  const auto wait = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::from_time_t(target_seconds) - now);
  if (wait.count() < 0) return kFallbackWait;
  if (wait < kShortestWait) return kShortestWait;
  return wait;
}

std::chrono::seconds next_capture_sweep_delay() { return next_capture_sweep_delay(std::chrono::system_clock::now()); }

}  // namespace quorvex::browser
