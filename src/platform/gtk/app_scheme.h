#pragma once
// Serves the embedded pages to the web views under the application's own
// origin, quorvex-app://localhost/.

#include <webkit2/webkit2.h>

#include "shell/backend.h"

namespace quorvex::platform::gtk {

// Registers the scheme on the context (once per context) and marks it secure
// and CORS-enabled, so module scripts and fetch() work from the pages.
void register_app_scheme(WebKitWebContext* context, shell::AssetLookup assets);

}  // namespace quorvex::platform::gtk
