#pragma once
// Whether the machine has a GPU the web view could composite on: a DRM render
// node ("renderD128" ...) in the device folder. Without one, WebKit composites
// on a software GL, which costs the first frame about a second and the web
// process a hundred MiB more than painting the page without compositing.

#include <filesystem>

namespace quorvex::platform {

// Whether `devices` (normally "/dev/dri") holds a render node.
bool has_render_node(const std::filesystem::path& devices = "/dev/dri");

}  // namespace quorvex::platform
