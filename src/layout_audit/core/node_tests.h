#pragma once
// Tests on one layout node that the map, the rules and the legend share.

#include <initializer_list>
#include <string_view>

#include "layout_audit/core/layout_snapshot.h"

namespace quorvex::layout_audit {

// Whether the text is one of the choices (exact, case-sensitive).
bool one_of(std::string_view value, std::initializer_list<std::string_view> choices);

// At least 2 px on both sides and overlapping the viewport of `width` x `height`.
bool is_in_view(const LayoutNode& node, double width, double height);
// A control, by its tag, role or computed accessibility role.
bool is_actionable(const LayoutNode& node);
// h1 to h4, or a heading by role or computed accessibility role.
bool is_heading(const LayoutNode& node);
// Running text: a paragraph, or 14-18 px text of more than 80 bytes that is no control or heading.
bool is_prose(const LayoutNode& node);

}  // namespace quorvex::layout_audit
