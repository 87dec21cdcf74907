#pragma once
// The host toolchain report of a file-mutation result: which languages a changed file belongs to, the report
// read back from a stored result ("architectureToolchains"), and the text block the model reads.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"
#include "terminal/toolchain_detection.h"

namespace quorvex::terminal {

// "python" for .py; "node" for .js, .ts, .mjs, .cjs, .tsx; "rust" for .rs (extensions
// ASCII-case-insensitive); none otherwise. A name whose only "." is its first character has no extension.
std::optional<std::string> toolchain_language_for_path(std::string_view path);

// The records of the result's "architectureToolchains" array, in order, without the elements that do not
// read; empty when the member is missing or no array.
std::vector<ToolchainRecord> read_architecture_toolchains(const Json& result);

// The "━━━ HOST TOOLCHAIN ━━━" block; empty for no records.
std::string render_host_toolchain_block(const std::vector<ToolchainRecord>& records);

}  // namespace quorvex::terminal
