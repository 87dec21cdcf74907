#pragma once
// Random identifiers (UUID version 4) and reading UUIDs given as text.

#include <optional>
#include <string>
#include <string_view>

namespace quorvex {

// A new random UUID, lower-case and hyphenated (36 characters).
std::string new_uuid_v4();

// Reads a UUID written as 36 hyphenated characters, 32 plain hex digits, the
// hyphenated form inside braces "{...}", or the hyphenated form after
// "urn:uuid:". Hex digits may be either case; returns the lower-case
// hyphenated form, or nullopt. The text is not trimmed.
std::optional<std::string> parse_uuid(std::string_view text);

}  // namespace quorvex
