#include "app/private_app_folders.h"

#include "support/diag.h"
#include "support/private_files.h"

namespace quorvex::app {

void tighten_app_folders(const ports::AppPaths& paths, const std::optional<std::filesystem::path>& shell_data) {
  for (const std::filesystem::path* folder : {&paths.data, &paths.cache, &paths.config}) {
    if (folder->empty()) continue;
    if (Status tightened = tighten_private_folder(*folder); !tightened.ok()) {
      diag::line(diag::kDesktop, "could not make " + folder->string() + " private: " + tightened.error());
    }
  }
  if (!shell_data) return;
  if (Status tightened = tighten_private_folder(*shell_data); !tightened.ok()) {
    diag::line(diag::kDesktop, "could not make " + shell_data->string() + " private: " + tightened.error());
  }
}

}  // namespace quorvex::app
