#pragma once
// The layout snapshot the capture script returns in the page: the viewport, the visible elements
// with their boxes and computed styles, the scroll containers, the groups of equal-width siblings
// and the names of the running animations. Plain values; lengths are CSS px in viewport
// coordinates, colours the computed-style texts of the browser.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::layout_audit {

struct Viewport {
  double width = 0;   // innerWidth
  double height = 0;  // innerHeight
  std::string url;
  std::string title;
  std::string colorScheme;  // the root's computed color-scheme, else the body's
  std::string bg;           // body background colour
  std::string rootBg;       // root background colour
  std::string fg;           // body text colour
  double scrollW = 0;
  double clientW = 0;
  double scrollH = 0;
  double clientH = 0;
  bool reducedMotionPref = false;  // the page matches (prefers-reduced-motion: reduce)
  bool reducedMotionRule = false;  // a style sheet has a prefers-reduced-motion rule
};

// One visible element.
struct LayoutNode {
  std::string tag;
  std::string role;
  std::string axRole;
  std::string text;  // label text, at most 90 characters
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
  std::string ox;
  std::string oy;
  std::vector<double> pad;  // top, right, bottom, left
  double bw = 0;            // top border width
  double radius = 0;        // top-left corner radius
  std::string bg;
  std::string color;
  std::string paintedBg;  // the colour painted behind the element
  double font = 0;
  std::string family;
  double weight = 0;
  std::string tracking;
  std::string transform;
  std::string clip;
  std::string backdrop;
  std::string shadow;
  double outlineW = 0;
  std::int32_t z = 0;
  std::string position;
  std::string filter;
  std::optional<bool> focusRing;  // absent: the focus probe did not reach the element
};

// One scroll container.
struct Scroller {
  std::string tag;
  std::string role;
  std::string className;
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
  std::string ox;
  std::string oy;
  std::string sbw;  // scrollbar-width
  std::string sbc;  // scrollbar-color
  double clientH = 0;
  double scrollH = 0;
  double clientW = 0;
  double scrollW = 0;
};

// One child of a sibling group.
struct SiblingInner {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
  std::uint32_t headings = 0;
  std::uint32_t imgs = 0;
  std::uint32_t buttons = 0;
  std::uint32_t textLen = 0;
  double bw = 0;
  double radius = 0;
  bool shadow = false;
};

// Three to eight nearly equal-width children of one page-region element.
struct SiblingGroup {
  std::string parent;
  std::uint32_t count = 0;
  double meanW = 0;
  double y = 0;
  std::vector<SiblingInner> inner;
};

struct LayoutSnapshot {
  Viewport viewport;
  std::vector<LayoutNode> nodes;
  std::vector<Scroller> scrollers;
  std::vector<SiblingGroup> siblingGroups;
  std::vector<std::string> animNames;
};

}  // namespace quorvex::layout_audit
