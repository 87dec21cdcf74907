#include "testing/store_rows.h"

#include <algorithm>
#include <vector>

#include "sqlite/sqlite.h"

namespace quorvex::testing {

std::string store_rows(const std::filesystem::path& file, const std::function<std::string(std::string)>& mask,
                       const std::set<std::string>& once) {
  auto db = sqlite::Connection::open(file);
  if (!db.ok()) return "(no store: " + db.error() + ")\n";
  std::vector<std::string> tables;
  {
    auto names = db->prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    if (!names.ok()) return "(no tables: " + names.error() + ")\n";
    while (names->step().value_or(false)) tables.push_back(names->column_text(0));
  }
  std::string out;
  for (const std::string& table : tables) {
    auto rows = db->prepare("SELECT * FROM \"" + table + "\"");
    if (!rows.ok()) {
      out += "--- " + table + " (unread: " + rows.error() + ")\n";
      continue;
    }
    std::vector<std::string> lines;
    while (rows->step().value_or(false)) {
      std::string line;
      for (int column = 0; column < rows->column_count(); ++column) {
        std::string value = rows->column_is_null(column) ? "NULL" : rows->column_text(column);
        for (std::size_t at = value.find('\n'); at != std::string::npos; at = value.find('\n', at + 2))
          value.replace(at, 1, "\\n");
        line += (column == 0 ? "" : " | ") + rows->column_name(column) + "=" + value;
      }
      lines.push_back(mask ? mask(std::move(line)) : std::move(line));
    }
    std::sort(lines.begin(), lines.end());
    if (once.count(table) > 0) lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    out += "--- " + table + " (" + std::to_string(lines.size()) + " rows)\n";
    for (const std::string& line : lines) out += line + "\n";
  }
  return out;
}

}  // namespace quorvex::testing
