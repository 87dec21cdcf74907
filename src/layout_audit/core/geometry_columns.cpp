#include "layout_audit/core/geometry_columns.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvex::layout_audit {

std::vector<XCluster> layout_geometry_stats(const std::vector<const LayoutNode*>& nodes, double tolerance) {
  std::vector<const LayoutNode*> sorted = nodes;
  std::stable_sort(sorted.begin(), sorted.end(), [](const LayoutNode* a, const LayoutNode* b) {
    if (std::isnan(a->x)) return false;
    if (std::isnan(b->x)) return true;
    return a->x < b->x;
  });
  std::vector<XCluster> clusters;
  for (const LayoutNode* node : sorted) {
    if (!clusters.empty() && std::fabs(node->x - clusters.back().members.front()->x) <= tolerance) {
      clusters.back().members.push_back(node);
    } else {
      clusters.push_back(XCluster{{node}});
    }
  }
  return clusters;
}

ColumnStats column_stats(const XCluster& cluster) {
  ColumnStats stats;
  const std::vector<const LayoutNode*>& members = cluster.members;
  stats.count = members.size();
  if (members.empty()) return stats;
  const double k = static_cast<double>(members.size());
  stats.anchor_x = members.front()->x;
  double sum = 0;
  for (const LayoutNode* m : members) sum += m->x;
  stats.mean_x = sum / k;
  double squares = 0;
  for (const LayoutNode* m : members) squares += (m->x - stats.mean_x) * (m->x - stats.mean_x);
  stats.x_std = std::sqrt(squares / k);
  if (members.size() > 1) {
    std::vector<double> ys;
    ys.reserve(members.size());
    for (const LayoutNode* m : members) ys.push_back(m->y);
    std::sort(ys.begin(), ys.end());
    double steps = 0;
    for (std::size_t i = 1; i < ys.size(); ++i) steps += ys[i] - ys[i - 1];
    stats.row_pitch = steps / static_cast<double>(ys.size() - 1);
  }
  return stats;
}

double cluster_gap(const XCluster& left, const XCluster& right) {
  double right_edge = std::numeric_limits<double>::lowest();
  for (const LayoutNode* m : left.members) right_edge = std::max(right_edge, m->x + m->w);
  double left_edge = std::numeric_limits<double>::max();
  for (const LayoutNode* m : right.members) left_edge = std::min(left_edge, m->x);
  return left_edge - right_edge;
}

}  // namespace quorvex::layout_audit
