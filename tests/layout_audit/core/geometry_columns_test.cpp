// Columns of controls by their left edges, their statistics and the gaps between them.

#include <gtest/gtest.h>

#include "layout_audit/core/geometry_columns.h"
#include "layout_audit/layout_test_nodes.h"

namespace quorvex::layout_audit {
namespace {

using test_nodes::box;

std::vector<std::vector<double>> cluster_xs(const std::vector<LayoutNode>& nodes, double tolerance) {
  std::vector<const LayoutNode*> refs;
  for (const LayoutNode& n : nodes) refs.push_back(&n);
  std::vector<std::vector<double>> out;
  for (const XCluster& c : layout_geometry_stats(refs, tolerance)) {
    out.emplace_back();
    for (const LayoutNode* m : c.members) out.back().push_back(m->x);
  }
  return out;
}

std::vector<LayoutNode> at_xs(std::initializer_list<double> xs) {
  std::vector<LayoutNode> nodes;
  for (double x : xs) nodes.push_back(box("button", "", x, 0, 100, 40));
  return nodes;
}

TEST(LayoutGeometryColumns, ClustersDoNotChain) {
  using Xs = std::vector<std::vector<double>>;
  EXPECT_EQ(cluster_xs({}, 24), Xs{});
  EXPECT_EQ(cluster_xs(at_xs({100, 110, 124, 125}), 24), (Xs{{100, 110, 124}, {125}}));
  EXPECT_EQ(cluster_xs(at_xs({0, 20, 40}), 24), (Xs{{0, 20}, {40}}));
  EXPECT_EQ(cluster_xs(at_xs({40, 0, 20}), 24), (Xs{{0, 20}, {40}}));
}

TEST(LayoutGeometryColumns, EqualEdgesKeepTheOrderPassed) {
  std::vector<LayoutNode> nodes = {box("a", "first", 10, 300, 100, 40), box("a", "second", 10, 100, 100, 40)};
  std::vector<const LayoutNode*> refs = {&nodes[0], &nodes[1]};
  const std::vector<XCluster> clusters = layout_geometry_stats(refs, 24);
  ASSERT_EQ(clusters.size(), 1u);
  EXPECT_EQ(clusters[0].members[0]->text, "first");
}

TEST(LayoutGeometryColumns, Statistics) {
  std::vector<LayoutNode> one = {box("a", "", 200, 5, 100, 40)};
  const ColumnStats single = column_stats(XCluster{{&one[0]}});
  EXPECT_EQ(single.count, 1u);
  EXPECT_EQ(single.x_std, 0.0);
  EXPECT_EQ(single.row_pitch, 0.0);
  std::vector<LayoutNode> four = {box("a", "", 100, 180, 1, 1), box("a", "", 100, 100, 1, 1),
                                  box("a", "", 110, 140, 1, 1), box("a", "", 110, 220, 1, 1)};
  const ColumnStats stats = column_stats(XCluster{{&four[0], &four[1], &four[2], &four[3]}});
  EXPECT_EQ(stats.anchor_x, 100.0);
  EXPECT_EQ(stats.mean_x, 105.0);
  EXPECT_EQ(stats.x_std, 5.0);
  EXPECT_EQ(stats.row_pitch, 40.0);
  std::vector<LayoutNode> gap = {box("a", "", 0, 0, 120, 1), box("a", "", 10, 0, 60, 1), box("a", "", 100, 0, 1, 1),
                                 box("a", "", 130, 0, 1, 1)};
  EXPECT_EQ(cluster_gap(XCluster{{&gap[0], &gap[1]}}, XCluster{{&gap[2], &gap[3]}}), -20.0);
}

}  // namespace
}  // namespace quorvex::layout_audit
