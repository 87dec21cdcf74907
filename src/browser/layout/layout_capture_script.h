#pragma once
// The script that takes a layout snapshot inside a page: a JavaScript expression for
// Runtime.evaluate (returnByValue true) whose value is the snapshot object the layout audit reads
// (viewport, up to 360 visible elements with their boxes and computed styles, the scroll
// containers, the groups of equal-width siblings and the names of the running animations).

#include <string_view>

namespace quorvex::browser {

std::string_view layout_capture_script();

}  // namespace quorvex::browser
