#pragma once
// Opening a workspace brain store: every operation opens its own connection
// here. The open vets a file once per process (brain_vetting.h: files that
// cannot serve are set aside), brings the schema into being, tops up columns
// older files lack, strips embedded traces from turn metadata once and imports
// the legacy desktop tables.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sqlite/sqlite.h"
#include "support/result.h"

namespace quorvex::brain {

Result<sqlite::Connection> open_workspace_brain(const std::filesystem::path& file);

Result<bool> table_exists(sqlite::Connection& db, std::string_view table);
// `table` and `column` must be our own constants: they are placed in the SQL text.
Status ensure_text_column(sqlite::Connection& db, std::string_view table, std::string_view column);
Result<std::optional<nlohmann::json>> load_meta_value(sqlite::Connection& db, std::string_view key);
Status save_meta_value(sqlite::Connection& db, std::string_view key, const nlohmann::json& value);
Status strip_turn_model_call_traces(sqlite::Connection& db);
Status drop_legacy_desktop_tables(sqlite::Connection& db);

}  // namespace quorvex::brain
