#pragma once
// The web edition's own files in the front end's build (its workers, SQLite and tree-sitter
// modules and grammars) are served only to browsers outside the app; the window never loads them,
// so the app's asset table leaves them out.

#include <string_view>

namespace quorvex::assets {

// `key` is a path of the build folder with a leading "/".
inline bool is_web_edition_file(std::string_view key) {
  if (key.starts_with("/web/")) return true;
  return key.starts_with("/tree-sitter-") && key.ends_with(".wasm");
}

}  // namespace quorvex::assets
