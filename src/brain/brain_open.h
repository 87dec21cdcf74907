#pragma once
// Opening a connection to a workspace brain store and the schema upkeep it gets once: the schema
// brought into being, columns older files lack topped up, embedded traces stripped from turn
// metadata once and the legacy desktop tables imported. A store object (history_store.h) opens its
// write connection here; nothing vets the file on this path (history_stores.h does that first).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sqlite/sqlite.h"
#include "support/result.h"

namespace quorvex::brain {

// The folder of `file` made, a WAL connection with the busy time-out opened and the upkeep run in
// one immediate transaction.
Result<sqlite::Connection> open_brain_connection(const std::filesystem::path& file);

Result<bool> table_exists(sqlite::Connection& db, std::string_view table);
// `table` and `column` must be our own constants: they are placed in the SQL text.
Status ensure_text_column(sqlite::Connection& db, std::string_view table, std::string_view column);
Result<std::optional<nlohmann::json>> load_meta_value(sqlite::Connection& db, std::string_view key);
Status save_meta_value(sqlite::Connection& db, std::string_view key, const nlohmann::json& value);
Status strip_turn_model_call_traces(sqlite::Connection& db);
Status drop_legacy_desktop_tables(sqlite::Connection& db);

}  // namespace quorvex::brain
