#pragma once
// The path forms of the workspace map, the order of its folder tree and the one rule that says
// which files count as code (the map's lists, the index's largest files and the file tree's line
// counts all use it). Comparisons are on bytes after these forms.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::workspace {

// Backslashes as "/", leading slashes replaced by one: "src\a.ts" -> "/src/a.ts"; empty for a path
// that is empty or only slashes. Trailing slashes stay.
std::string slash_path_key(std::string_view path);

// Backslashes as "/", trailing slashes removed, one "/" in front when missing: "src/" -> "/src";
// "" and "/" give "/".
std::string slash_dir_key(std::string_view path);

// The slash key up to its last "/": "/src/a.ts" -> "/src", "/a.ts" -> "/"; empty for an empty key.
std::string parent_dir_key(std::string_view path);

// The path as the map shows it: unchanged, or with `absolute` the root (backslashes as "/",
// trailing slashes removed) + "/" + the path without its leading slashes ("/" shows the root).
std::string display_map_path(std::string_view path, const std::filesystem::path& root, bool absolute);

// display_map_path of each path, in order; the displays that are blank (empty or only white space) are
// left out, the others kept as they are.
std::vector<std::string> collect_display_paths(const std::vector<std::string>& paths,
                                               const std::filesystem::path& root, bool absolute);

// The folder tree's order: "/" first, then ASCII-lowercased bytes, a prefix before its extensions.
// True when `a` comes before `b`.
bool tree_path_less(std::string_view a, std::string_view b);

// Whether a path names a code file: no component starting with "."; no fixtures or test-data
// folder; no hashed build output ("assets/index-3f9a1c.js"); no package lockfile; and a code
// extension (c, h, js, ts, py, rb, go, rs, sh, cc, kt, cs, fs, jsx, tsx, mjs, cjs, vue, sql, php,
// lua, zsh, cpp, hpp, cxx, kts, fsx, bash, java, dart, astro, swift, svelte, prisma, graphql).
bool is_map_code_file(std::string_view path);

// The folders of `dirs` that are not "/" and not listed yet (exact), in the order of `dirs`; the map
// lists them after its folder tree in tree order, so the caller sorts them.
std::vector<std::string> collect_unlisted_dirs(const std::set<std::string>& dirs,
                                               const std::set<std::string>& listed);

}  // namespace quorvex::workspace
