#pragma once
// Serves the embedded pages to the web views under the application's own
// origin, quorvex-app://localhost/.

#include <functional>
#include <string>

#include <webkit2/webkit2.h>

#include "shell/backend.h"

namespace quorvex::platform::gtk {

// Takes a request for one of the page transport's paths (see page_transport.h) and answers it;
// false for any other path, which is then served from the assets.
using TransportRequests = std::function<bool(WebKitURISchemeRequest* request, const std::string& path)>;

// Registers the scheme on the context (once per context) and marks it secure
// and CORS-enabled, so module scripts and fetch() work from the pages.
void register_app_scheme(WebKitWebContext* context, shell::AssetLookup assets, TransportRequests transport = {});

// Answers a scheme request (main thread): the body with its content type, and a content
// security policy header when one is given. Once WebKit lets the body go, its drop is noted for the
// heap's give-back after the burst (served_heap_release.h).
void finish_scheme_request(WebKitURISchemeRequest* request, int status, const char* reason, std::string body,
                           const std::string& mime, const std::string& policy = std::string());

}  // namespace quorvex::platform::gtk
