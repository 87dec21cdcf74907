#include "browser/page/file_pages.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "paths/descriptor_file_ops.h"
#include "paths/jailed_folder.h"
#include "paths/own_folders.h"
#include "paths/path_jail.h"
#include "paths/path_rules.h"
#include "support/mime_types.h"
#include "support/text.h"

namespace quorvex::browser {
namespace {

namespace fs = std::filesystem;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The lexical form of each path and, when it differs, where it really leads.
std::vector<fs::path> both_forms(const fs::path& path) {
  std::vector<fs::path> forms{paths::normalize_path_lexically(path)};
  if (auto real = paths::resolve_real_path(forms.front()); real && *real != forms.front()) forms.push_back(*real);
  return forms;
}

bool within_any(const std::vector<fs::path>& folders, const std::vector<fs::path>& forms) {
  for (const fs::path& folder : folders) {
    for (const fs::path& held : both_forms(folder)) {
      for (const fs::path& form : forms) {
        if (paths::path_is_within(held, form)) return true;
      }
    }
  }
  return false;
}

// The refusals of a place the agent may not reach are told apart (ErrorKind::kRefused) from a file that
// is not there: the model's card of the call stays with its reason.
Err app_folder_refusal(const fs::path& path) {
  return Err(paths::own_folder_refusal(path.string()), ErrorKind::kRefused);
}
Err hidden_refusal(const fs::path& path) {
  return Err(path.string() + " is hidden from the agent.", ErrorKind::kRefused);
}
Err outside_refusal(const fs::path& path) {
  return Err(path.string() + " is outside this chat's folders: the agent browser opens files only inside them.",
             ErrorKind::kRefused);
}
Err folder_refusal(const fs::path& path) {
  return Err(path.string() + " is a folder: the agent browser opens files, not folder listings.");
}
Err missing_file(const fs::path& path) { return Err("No such file: " + path.string()); }

// The refusal the location earns before any bound folder is looked at: the application's own
// folders (compared where they really are), then the hidden paths.
Status check_location(const FilePageRules& rules, const fs::path& shown, const std::vector<fs::path>& forms) {
  std::vector<fs::path> own;
  for (const fs::path& folder : rules.app_folders) {
    for (fs::path& form : both_forms(folder)) own.push_back(std::move(form));
  }
  for (const fs::path& form : forms) {
    if (paths::lies_in_own_folder(own, form)) return app_folder_refusal(shown);
  }
  if (within_any(rules.access.hidden, forms)) return hidden_refusal(shown);
  return Status{};
}

// Where the opened descriptor really is, as the kernel names it.
std::optional<fs::path> opened_location(int fd) {
  std::error_code error;
  fs::path location = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
  if (error || !location.is_absolute()) return std::nullopt;
  return location;
}

// The file opened for reading beneath the bound folder that holds it, after every check.
Result<paths::UniqueFd> open_file_page(const FilePageRules& rules, const fs::path& path) {
  if (!path.is_absolute() || path.native().find('\0') != std::string::npos) return outside_refusal(path);
  const std::vector<fs::path> forms = both_forms(path);
  if (Status placed = check_location(rules, path, forms); !placed) return Err(placed);
  const fs::path& real = forms.back();
  std::vector<fs::path> real_folders;
  for (const fs::path& folder : rules.access.folders) {
    real_folders.push_back(paths::resolve_real_path(paths::normalize_path_lexically(folder)).value_or(folder));
  }
  const auto holder = paths::holding_folder(real_folders, real);
  if (!holder) return outside_refusal(path);
  auto relative = paths::confine_lexically(real_folders[*holder], real);
  if (!relative) return outside_refusal(path);
  auto jail = paths::JailedFolder::open(real_folders[*holder]);
  if (!jail) return outside_refusal(path);
  paths::OpenedBeneath opened = jail->open_entry(relative->relative, paths::kReadWholeFileFlags);
  if (!opened.ok()) {
    if (opened.error == ENOENT || opened.error == ENOTDIR) return missing_file(path);
    if (opened.error == EXDEV) return outside_refusal(path);
    return Err(path.string() + ": " + paths::beneath_error_text(opened.error));
  }
  // What was opened may not be what was judged (a name swapped for a link meanwhile): it is judged
  // again where it is.
  const auto location = opened_location(opened.fd.get());
  if (!location) return outside_refusal(path);
  if (Status placed = check_location(rules, path, {*location}); !placed) return Err(placed);
  if (!paths::path_is_within(real_folders[*holder], *location)) return outside_refusal(path);
  struct stat info {};
  if (::fstat(opened.fd.get(), &info) != 0) return Err(path.string() + ": " + paths::beneath_error_text(errno));
  if (S_ISDIR(info.st_mode)) return folder_refusal(path);
  return std::move(opened.fd);
}

}  // namespace

std::optional<fs::path> file_url_path(std::string_view url) {
  url = trim_white_space(url);
  if (url.size() < 5 || ascii_lower(url.substr(0, 5)) != "file:") return std::nullopt;
  std::string_view rest = url.substr(5);
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.rfind("//", 0) == 0) {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    const std::string host = ascii_lower(rest.substr(0, slash));
    if (!host.empty() && host != "localhost") return std::nullopt;
    rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
  }
  if (rest.empty() || rest.front() != '/') return std::nullopt;
  std::string decoded;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '%' && i + 2 < rest.size()) {
      const int high = hex_value(rest[i + 1]);
      const int low = hex_value(rest[i + 2]);
      if (high >= 0 && low >= 0) {
        decoded.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    decoded.push_back(rest[i]);
  }
  if (decoded.find('\0') != std::string::npos) return std::nullopt;
  return fs::path(decoded);
}

Status check_file_page(const FilePageRules& rules, const fs::path& path) {
  auto opened = open_file_page(rules, path);
  if (!opened) return Err(opened);
  return Status{};
}

Result<FilePageBody> read_file_page(const FilePageRules& rules, const fs::path& path) {
  auto opened = open_file_page(rules, path);
  if (!opened) return Err(opened);
  auto bytes = paths::read_whole_regular_file(opened->get(), path.string());
  if (!bytes) return Err(bytes);
  return FilePageBody{std::move(*bytes), known_mime_type(path.filename().string())};
}

}  // namespace quorvex::browser
