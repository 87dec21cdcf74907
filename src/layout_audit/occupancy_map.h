#pragma once
// The occupancy map: a character picture of the viewport (96 x 32 cells) in which wide elements
// shade the cells they cover, every element on the map writes a short label at its top-left
// corner, and controls are numbered e1, e2, ... in reading order (top to bottom, then left to
// right).
//
// The map's numbers are the only control numbers of the report: the legend lists exactly the
// controls the map numbers, with the same numbers (occupancy_controls). A control the map leaves
// out (its text is "|", it sits inside another control, or it repeats another's box and text) has
// no number anywhere, so no control is ever shown under two numbers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layout_audit/core/audit_settings.h"
#include "layout_audit/core/layout_snapshot.h"

namespace quorvex::layout_audit {

struct OccupancyGrid {
  std::vector<std::string> lines;  // one per row, top first, `cols` characters each
  double empty_ratio = 1;          // share of blank cells
  std::size_t control_count = 0;   // numbered controls
  std::uint32_t cols = 0;
  std::uint32_t rows = 0;
  // The numbered controls as indexes into the snapshot's nodes, e1 first: the legend's list.
  std::vector<std::size_t> control_nodes;
};

// Whether the node may enter the map, in a viewport of `width` x `height`.
bool keep_occupancy_node(const LayoutNode& node, double width, double height);
// The kept nodes (snapshot order) without those that vanish into an enclosing control and without
// repeats of an earlier node's box and text.
std::vector<const LayoutNode*> prune_occupancy_nodes(const std::vector<const LayoutNode*>& kept);
// The nodes of the map, in snapshot order.
std::vector<const LayoutNode*> occupancy_nodes(const LayoutSnapshot& snapshot);
// The numbered controls in reading order: the control at index i carries "e<i+1>".
std::vector<const LayoutNode*> occupancy_controls(const LayoutSnapshot& snapshot);
// The label the node writes on the map; `number` is its control number (1-based), if any.
std::string occupancy_node_label(const LayoutNode& node, std::optional<std::size_t> number);

OccupancyGrid render_occupancy_grid(const LayoutSnapshot& snapshot, const LayoutAuditConfig& config);
// The statistics line, the frame and the framed rows, without a line feed at the end.
std::string render_occupancy_text(const OccupancyGrid& grid, std::string_view url, std::string_view viewport_label);

}  // namespace quorvex::layout_audit
