#include "brain/brain_vetting.h"

#include <string>
#include <system_error>
#include <utility>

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

Result<sqlite::SetAsideStore> set_aside(const fs::path& file, std::string_view label, std::string reason) {
  auto moved = sqlite::set_aside_file(file, label);
  if (!moved.ok()) return Err(moved);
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

Result<std::optional<sqlite::SetAsideStore>> vet_file(const fs::path& file) {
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
  auto aside = set_aside(file, fault->first, std::move(fault->second));
  if (!aside.ok()) return Err(aside);
  return std::optional<sqlite::SetAsideStore>(std::move(aside).value());
}

}  // namespace

Result<std::optional<sqlite::SetAsideStore>> vet_brain_file(const fs::path& file) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return std::optional<sqlite::SetAsideStore>();
  return vet_file(file);
}

std::optional<std::string> damage_of_brain_file(const fs::path& file, ErrorKind failure) {
  if (failure != ErrorKind::kStoreDamaged) return std::nullopt;
  std::error_code ec;
  if (!fs::exists(file, ec)) return std::nullopt;
  sqlite::FileCheck check = sqlite::check_store_file(file, kBusyTimeoutMs);
  if (check.health != sqlite::FileHealth::kDamaged) return std::nullopt;
  return std::move(check.reason);
}

Result<sqlite::SetAsideStore> set_aside_damaged_brain_file(const fs::path& file, std::string reason) {
  return set_aside(file, kUnreadableLabel, std::move(reason));
}

}  // namespace quorvex::brain
