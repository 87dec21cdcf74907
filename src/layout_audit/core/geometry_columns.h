#pragma once
// Columns of controls: nodes grouped by their left edges (within a tolerance of the column's
// leftmost member, without chaining), the statistics of one column and the gap between two.

#include <cstddef>
#include <vector>

#include "layout_audit/core/layout_snapshot.h"

namespace quorvex::layout_audit {

// Members in ascending x (equal x in the order passed); the first is the anchor. Never empty.
struct XCluster {
  std::vector<const LayoutNode*> members;
};

struct ColumnStats {
  std::size_t count = 0;
  double anchor_x = 0;
  double mean_x = 0;
  double x_std = 0;      // population standard deviation of x
  double row_pitch = 0;  // mean distance between consecutive y, top to bottom; 0 for one member
};

// The clusters in ascending anchor x.
std::vector<XCluster> layout_geometry_stats(const std::vector<const LayoutNode*>& nodes, double tolerance);
ColumnStats column_stats(const XCluster& cluster);
// The right cluster's smallest x minus the left cluster's largest right edge (negative on overlap).
double cluster_gap(const XCluster& left, const XCluster& right);

}  // namespace quorvex::layout_audit
