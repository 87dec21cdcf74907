#include "system/folder_picker.h"

#include <filesystem>
#include <utility>

#include "paths/path_checks.h"
#include "support/text.h"

namespace quorvex::system {

runtime::Task<Result<std::optional<std::string>>> pick_canonical_folder(ports::Dialogs& dialogs,
                                                                        runtime::Runtime& runtime,
                                                                        std::string parent_window_label,
                                                                        std::string title) {
  // Named first: GCC 12 destroys a braced temporary inside a co_await expression twice.
  ports::FolderDialog dialog{std::move(title), std::move(parent_window_label)};
  auto picked = co_await dialogs.pick_folder_async(std::move(dialog));
  if (!picked.ok()) co_return Err(picked.error());
  if (!picked->has_value()) co_return std::optional<std::string>();
  // A named job: a capturing lambda made inside the co_await expression is not kept intact.
  std::filesystem::path chosen = std::move(**picked);
  auto check = [chosen] { return paths::canonical_path_string(to_valid_utf8(chosen.string())); };
  auto folder = co_await runtime.run_blocking(std::move(check));
  if (!folder.ok()) co_return Err(folder.error());
  co_return std::optional<std::string>(std::move(folder).value());
}

}  // namespace quorvex::system
