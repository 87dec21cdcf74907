#pragma once
// The MIME type of a file by its name's extension, for the files the application serves itself:
// the window's pages and assets, and the files of a chat's folders that the agent browser opens.

#include <optional>
#include <string>
#include <string_view>

namespace quorvex {

// The type of the last path segment's extension (ASCII letters in any case; "?" and "#" and what
// follows are no part of the name): "text/html; charset=utf-8", "text/javascript", ...; none for
// an extension the table does not know, or a name without one.
std::optional<std::string> known_mime_type(std::string_view path);

// The same, "application/octet-stream" for a name the table does not know.
std::string mime_type_for(std::string_view path);

}  // namespace quorvex
