#include "layout_audit/core/node_tests.h"

#include <initializer_list>
#include <string_view>

namespace quorvex::layout_audit {
bool one_of(std::string_view value, std::initializer_list<std::string_view> choices) {
  for (std::string_view choice : choices) {
    if (value == choice) return true;
  }
  return false;
}

bool is_in_view(const LayoutNode& node, double width, double height) {
  return node.w >= 2 && node.h >= 2 && node.x + node.w > 0 && node.y + node.h > 0 && node.x < width &&
         node.y < height;
}

bool is_actionable(const LayoutNode& node) {
  return one_of(node.tag, {"a", "input", "button", "select", "textarea"}) ||
         one_of(node.role, {"tab", "link", "radio", "button", "textbox", "checkbox", "searchbox"}) ||
         one_of(node.axRole, {"link", "button", "textbox", "searchbox"});
}

bool is_heading(const LayoutNode& node) {
  return one_of(node.tag, {"h1", "h2", "h3", "h4"}) || node.role == "heading" || node.axRole == "heading";
}

bool is_prose(const LayoutNode& node) {
  if (node.tag == "p") return true;
  return node.font >= 14 && node.font <= 18 && node.text.size() > 80 && !is_actionable(node) && !is_heading(node) &&
         node.tag != "main" && node.tag != "header";
}

}  // namespace quorvex::layout_audit
