#pragma once
// The window backend of GTK 3 and WebKitGTK 4.1: a real window per label, each
// with one web view showing the embedded page.

#include <memory>

#include "shell/backend.h"

namespace quorvex::platform {

std::unique_ptr<shell::Backend> make_gtk_backend(shell::AssetLookup assets);

}  // namespace quorvex::platform
