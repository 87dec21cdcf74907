#include "snippets/snippets_db.h"

#include <string>
#include <system_error>
#include <utility>

#include "snippets/snippet_store.h"

namespace quorvex::snippets {

Result<store::Connection> open_snippets_db_in(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return Err("Could not create Vantor app data folder: " + error.message());

  store::OpenOptions options;
  options.create = true;
  options.wal = false;  // this library keeps SQLite's rollback journal
  options.busy_timeout_ms = 5000;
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

}  // namespace quorvex::snippets
