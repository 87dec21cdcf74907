#pragma once
// The window's copy of the tool declarations: a TypeScript module (frontend/src/feed/toolTable.generated.ts)
// listing every family of agent_tool_list() with its wire kind and its tools' wire names, other spellings and
// whether the edit flight tells of them as creating files. The window builds before the core, so it reads the
// committed module; scripts/generate-tool-table rewrites it from this text, and a test fails while the committed
// module is not this text.

#include <string>

namespace quorvex::tools {

// The whole module, ending in a line feed.
std::string agent_tool_table_typescript();

}  // namespace quorvex::tools
