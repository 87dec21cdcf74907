#pragma once
// What a SQLite store holds, as text to compare: every row of every table, one line a row
// ("column=value | column=value ..."; a line break inside a value written as "\n"), each line passed
// through `mask` (to fix what differs from run to run), and the lines of each table in sorted order, so
// that two stores holding the same rows read the same whatever order their writes gave the rows. The
// rows of a table named in `once` that read the same once masked are written once (a table keyed by its rows'
// content may hold one row or two for texts that differ only where the mask writes the same).

#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace quorvex::testing {

std::string store_rows(const std::filesystem::path& file, const std::function<std::string(std::string)>& mask = {},
                       const std::set<std::string>& once = {});

}  // namespace quorvex::testing
