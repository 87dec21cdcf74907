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

constexpr std::string_view kAdoptRows =
    "INSERT OR IGNORE INTO main.snippets ("
    " id, content, note, creator, conversation_id, message_id,"
    " source_role, archived, created_at, updated_at, agent_visible)"
    " SELECT id, content, note, creator, conversation_id, message_id,"
    " source_role, archived, created_at, updated_at, agent_visible FROM adopted.snippets";

}  // namespace

Result<sqlite::Connection> open_snippets_db_in(const std::filesystem::path& folder) {
  if (Status made = ensure_private_folder(folder); !made.ok()) {
    return Err("Could not create Quorvex app data folder: " + made.error());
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

Status adopt_legacy_snippets_db(const std::filesystem::path& folder, const std::filesystem::path& legacy_folder) {
  if (legacy_folder.empty()) return {};
  const std::filesystem::path legacy = legacy_folder / kSnippetsDbFileName;
  std::error_code error;
  if (!std::filesystem::is_regular_file(legacy, error)) return {};
  if (std::filesystem::equivalent(folder / kSnippetsDbFileName, legacy, error)) return {};
  {
    // Brings the old file's schema up to this one's before its rows are read.
    auto old = open_snippets_db_in(legacy_folder);
    if (!old.ok()) return Err("Could not adopt the snippets of " + legacy.string() + ": " + old.error());
  }
  auto db = open_snippets_db_in(folder);
  if (!db.ok()) return Err(db);
  auto attach = db->prepare("ATTACH DATABASE ?1 AS adopted");
  if (!attach.ok()) return Err(attach);
  if (Status bound = attach->bind(1, legacy.string()); !bound.ok()) return bound;
  if (Status attached = attach->run(); !attached.ok()) return Err("Could not adopt the snippets of " + legacy.string() + ": " + attached.error());
  Status copied = db->exec(kAdoptRows);
  (void)db->exec("DETACH DATABASE adopted");
  if (!copied.ok()) return Err("Could not adopt the snippets of " + legacy.string() + ": " + copied.error());
  auto moved = sqlite::set_aside_file(legacy, "adopted");
  // Another call adopted it at the same time: its rows are in already.
  if (!moved.ok() && std::filesystem::exists(legacy, error)) return Err(moved.error());
  if (moved.ok()) diag::line(diag::kDesktop, "snippet library adopted: " + legacy.string() + " -> " + moved->string());
  return {};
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
