#include "snippets/snippets_db.h"

#include <string>
#include <system_error>
#include <utility>

#include "snippets/snippet_store.h"
#include "sqlite/store_file_check.h"
#include "support/diag.h"
#include "support/private_files.h"

namespace quorvex::snippets {

namespace {

constexpr int kBusyTimeoutMs = 5000;

}  // namespace

Result<sqlite::Connection> open_snippets_db_in(const std::filesystem::path& folder) {
  if (Status made = ensure_private_folder(folder); !made.ok()) {
    return Err("Could not create Vantor app data folder: " + made.error());
  }

  sqlite::OpenOptions options;
  options.create = true;
  options.wal = false;  // this library keeps SQLite's rollback journal
  options.busy_timeout_ms = kBusyTimeoutMs;
  auto db = sqlite::Connection::open(folder / kSnippetsDbFileName, options);
  if (!db.ok()) return Err("Could not open snippets database: " + db.error(), db.error_kind());
  if (Status schema = migrate_snippets_schema(*db); !schema.ok()) return Err(schema);
  return std::move(db).value();
}

Result<std::optional<sqlite::SetAsideStore>> set_aside_damaged_snippets_db(const std::filesystem::path& folder,
                                                                          ErrorKind failure) {
  if (failure != ErrorKind::kStoreDamaged) return std::optional<sqlite::SetAsideStore>();
  const std::filesystem::path file = folder / kSnippetsDbFileName;
  std::error_code error;
  if (!std::filesystem::exists(file, error)) return std::optional<sqlite::SetAsideStore>();
  const sqlite::FileCheck check = sqlite::check_store_file(file, kBusyTimeoutMs);
  if (check.health != sqlite::FileHealth::kDamaged) return std::optional<sqlite::SetAsideStore>();
  auto moved = sqlite::set_aside_file(file, "unreadable");
  if (!moved.ok()) return Err(moved.error());
  diag::line(diag::kDesktop,
             "snippet library set aside: " + file.string() + " -> " + moved->string() + ": " + check.reason);
  return std::optional<sqlite::SetAsideStore>(
      sqlite::SetAsideStore{std::string(kSnippetsStoreName), file, *moved, check.reason});
}

}  // namespace quorvex::snippets
