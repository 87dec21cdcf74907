#include "brain/brain_vetting.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "brain/brain_open.h"
#include "sqlite/sqlite.h"
#include "sqlite/store_file_check.h"
#include "support/diag.h"

namespace quorvex::brain {
namespace {

namespace fs = std::filesystem;

constexpr int kBusyTimeoutMs = 5000;
constexpr std::string_view kUnreadableLabel = "unreadable";
constexpr std::string_view kLegacyLabel = "legacy-desktop-blob";
constexpr std::string_view kLegacyReason = "a desktop store of the legacy layout";

// Paths compare component by component (either slash separates), never resolved.
std::vector<std::string> path_components(const fs::path& file) {
  const std::string text = file.string();
  std::vector<std::string> parts;
  if (!text.empty() && (text.front() == '/' || text.front() == '\\')) parts.emplace_back("/");
  std::string current;
  for (char c : text) {
    if (c == '/' || c == '\\') {
      if (!current.empty()) parts.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) parts.push_back(std::move(current));
  return parts;
}

// What this process knows of one store file. The mutex is held while the file is vetted or set
// aside, so no other operation of this process opens it half way through.
struct FileGate {
  std::mutex mutex;
  bool vetted = false;
  std::uint64_t set_aside_count = 0;
};

// The gate of a file, one per path for the life of the process.
FileGate& gate_of(const fs::path& file) {
  static std::mutex mutex;
  static std::map<std::vector<std::string>, std::unique_ptr<FileGate>> gates;
  std::lock_guard<std::mutex> lock(mutex);
  auto& gate = gates[path_components(file)];
  if (!gate) gate = std::make_unique<FileGate>();
  return *gate;
}

Result<sqlite::SetAsideStore> set_aside(FileGate& gate, const fs::path& file, std::string_view label,
                                       std::string reason) {
  auto moved = sqlite::set_aside_file(file, label);
  if (!moved.ok()) return Err(moved.error());
  ++gate.set_aside_count;
  diag::line(diag::kDesktop,
             "workspace brain store set aside: " + file.string() + " -> " + moved->string() + ": " + reason);
  return sqlite::SetAsideStore{std::string(kHistoryStoreName), file, *moved, std::move(reason)};
}

// A file holding the legacy desktop tables without the current ones.
bool is_legacy_desktop_file(const fs::path& file) {
  sqlite::OpenOptions options;
  options.create = false;
  options.wal = false;  // the vetting only reads the catalogue
  options.busy_timeout_ms = kBusyTimeoutMs;
  auto db = sqlite::Connection::open(file, options);
  if (!db.ok()) return false;
  auto threads = table_exists(*db, "threads");
  auto raw_events = table_exists(*db, "raw_events");
  auto desktop_threads = table_exists(*db, "desktop_threads");
  const bool current = threads.ok() && *threads && raw_events.ok() && *raw_events;
  return desktop_threads.ok() && *desktop_threads && !current;
}

Result<std::optional<sqlite::SetAsideStore>> vet_file(FileGate& gate, const fs::path& file) {
  const sqlite::FileCheck check = sqlite::check_store_file(file, kBusyTimeoutMs);
  std::optional<std::pair<std::string_view, std::string>> fault;
  if (check.health == sqlite::FileHealth::kDamaged || check.health == sqlite::FileHealth::kUnopenable) {
    fault.emplace(kUnreadableLabel, check.reason);
  } else if (check.health == sqlite::FileHealth::kSound && is_legacy_desktop_file(file)) {
    fault.emplace(kLegacyLabel, std::string(kLegacyReason));
  }
  // A file that could not be checked (busy, an I/O error) is left as it is: the operations on it
  // answer their own errors, and one that finds it damaged sets it aside then.
  if (!fault) return std::optional<sqlite::SetAsideStore>();
  auto aside = set_aside(gate, file, fault->first, std::move(fault->second));
  if (!aside.ok()) return Err(aside.error());
  return std::optional<sqlite::SetAsideStore>(std::move(aside).value());
}

}  // namespace

Result<std::optional<sqlite::SetAsideStore>> vet_workspace_brain(const fs::path& file) {
  FileGate& gate = gate_of(file);
  std::lock_guard<std::mutex> lock(gate.mutex);
  if (gate.vetted) return std::optional<sqlite::SetAsideStore>();
  std::error_code ec;
  if (!fs::exists(file, ec)) return std::optional<sqlite::SetAsideStore>();
  gate.vetted = true;
  return vet_file(gate, file);
}

std::uint64_t brain_set_aside_generation(const fs::path& file) {
  FileGate& gate = gate_of(file);
  std::lock_guard<std::mutex> lock(gate.mutex);
  return gate.set_aside_count;
}

Result<DamageOutcome> set_aside_damaged_workspace_brain(const fs::path& file, std::string_view failure,
                                                        std::uint64_t generation) {
  if (!sqlite::mentions_file_damage(failure)) return DamageOutcome{};
  FileGate& gate = gate_of(file);
  std::lock_guard<std::mutex> lock(gate.mutex);
  if (gate.set_aside_count != generation) return DamageOutcome{std::nullopt, true};
  std::error_code ec;
  if (!fs::exists(file, ec)) return DamageOutcome{};
  sqlite::FileCheck check = sqlite::check_store_file(file, kBusyTimeoutMs);
  if (check.health != sqlite::FileHealth::kDamaged) return DamageOutcome{};
  gate.vetted = true;
  auto aside = set_aside(gate, file, kUnreadableLabel, std::move(check.reason));
  if (!aside.ok()) return Err(aside.error());
  return DamageOutcome{std::move(aside).value(), true};
}

}  // namespace quorvex::brain
