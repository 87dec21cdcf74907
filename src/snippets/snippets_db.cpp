#include "snippets/snippets_db.h"

#include <string>
#include <system_error>
#include <utility>

#include "snippets/snippet_store.h"
#include "store/store_file_check.h"
#include "support/diag.h"

namespace quorvex::snippets {

namespace {

constexpr int kBusyTimeoutMs = 5000;

}  // namespace

Result<store::Connection> open_snippets_db_in(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return Err("Could not create Vantor app data folder: " + error.message());

  store::OpenOptions options;
  options.create = true;
  options.wal = false;  // this library keeps SQLite's rollback journal
  options.busy_timeout_ms = kBusyTimeoutMs;
  auto db = store::Connection::open(folder / kSnippetsDbFileName, options);
  if (!db.ok()) return Err("Could not open snippets database: " + db.error());
  if (Status schema = migrate_snippets_schema(*db); !schema.ok()) return Err(schema.error());
  return std::move(db).value();
}

Result<store::Connection> open_snippets_db(const shell::App& app) {
  auto folder = app.app_data_dir();
  if (!folder.ok()) return Err("Vantor snippets dir unavailable: " + folder.error());
  return open_snippets_db_in(*folder);
}

Result<std::optional<store::SetAsideStore>> set_aside_damaged_snippets_db(const std::filesystem::path& folder,
                                                                          std::string_view failure) {
  if (!store::mentions_file_damage(failure)) return std::optional<store::SetAsideStore>();
  const std::filesystem::path file = folder / kSnippetsDbFileName;
  std::error_code error;
  if (!std::filesystem::exists(file, error)) return std::optional<store::SetAsideStore>();
  const store::FileCheck check = store::check_store_file(file, kBusyTimeoutMs);
  if (check.health != store::FileHealth::kDamaged) return std::optional<store::SetAsideStore>();
  auto moved = store::set_aside_file(file, "unreadable");
  if (!moved.ok()) return Err(moved.error());
  diag::line(diag::kDesktop,
             "snippet library set aside: " + file.string() + " -> " + moved->string() + ": " + check.reason);
  return std::optional<store::SetAsideStore>(
      store::SetAsideStore{std::string(kSnippetsStoreName), file, *moved, check.reason});
}

}  // namespace quorvex::snippets
