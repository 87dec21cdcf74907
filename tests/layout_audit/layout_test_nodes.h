#pragma once
// Small builders of layout snapshots for the audit's tests.

#include <string>

#include "layout_audit/core/layout_snapshot.h"

namespace quorvex::layout_audit::test_nodes {

inline LayoutNode box(std::string tag, std::string text, double x, double y, double w, double h) {
  LayoutNode node;
  node.tag = std::move(tag);
  node.text = std::move(text);
  node.x = x;
  node.y = y;
  node.w = w;
  node.h = h;
  return node;
}

inline LayoutSnapshot page(double width, double height) {
  LayoutSnapshot snapshot;
  snapshot.viewport.width = width;
  snapshot.viewport.height = height;
  return snapshot;
}

}  // namespace quorvex::layout_audit::test_nodes
