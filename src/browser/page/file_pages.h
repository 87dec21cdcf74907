#pragma once
// Which files a page of the agent browser may open, and reading them for it. A file: address is
// open only when the file it names lies beneath one of the chat's bound folders, is no path the AI
// file policy hides there and lies in none of the application's own folders, all judged where the
// path really leads (links followed) and again on the file actually opened: it is opened beneath
// the bound folder's descriptor without following a link out of it, and its opened location is
// checked once more. The browser never reads such a file itself; the guard hands it what was read
// here (guard/page_guard.h).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/core/file_page_access.h"
#include "support/result.h"

namespace quorvex::browser {

// The rules a chat's pages are held to: the chat's access, and the application's own folders.
struct FilePageRules {
  FilePageAccess access;
  std::vector<std::filesystem::path> app_folders;
};

// The local path a file: address names: percent escapes decoded, the query and fragment left out,
// an empty or "localhost" host; none for another host, a NUL byte, or an address of another scheme.
std::optional<std::filesystem::path> file_url_path(std::string_view url);

// Nothing when the page may open the file; else why not, naming the path: the refusal of a path in
// the application's own folders (paths/own_folders.h), "<path> is hidden from the agent.", "<path>
// is outside this chat's folders: the agent browser opens files only inside them.", "<path> is a
// folder: the agent browser opens files, not folder listings.", "No such file: <path>"; the first three are
// refusals (ErrorKind::kRefused). Blocking.
Status check_file_page(const FilePageRules& rules, const std::filesystem::path& path);

struct FilePageBody {
  std::string bytes;
  std::optional<std::string> mime;  // none: the browser judges the content itself
};

// The file's content by the same checks (at most 64 MiB). Blocking.
Result<FilePageBody> read_file_page(const FilePageRules& rules, const std::filesystem::path& path);

}  // namespace quorvex::browser
