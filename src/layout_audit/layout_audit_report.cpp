#include "layout_audit/layout_audit_report.h"

#include "layout_audit/core/report_text.h"
#include "support/text.h"
#include "support/text_clip.h"

namespace quorvex::layout_audit {
namespace {

std::string legend_line(std::size_t number, const LayoutNode& node) {
  std::string line = "  e" + pad_right(std::to_string(number), 3) + " ";
  line += pad_left(fixed(node.w, 1), 7) + "x" + pad_right(fixed(node.h, 1), 6);
  line += " @(" + pad_left(fixed(node.x, 1), 7) + "," + pad_left(fixed(node.y, 1), 6) + ") ";
  line += first_chars(node.text, 70);
  return line;
}

}  // namespace

LayoutAudit build_layout_audit(const LayoutSnapshot& snapshot, OccupancyGrid occupancy, LayoutReceipts receipts) {
  LayoutAudit audit;
  audit.url = snapshot.viewport.url;
  audit.viewport_label = fixed(snapshot.viewport.width, 0) + "x" + fixed(snapshot.viewport.height, 0);
  // The map's numbered controls, as the map drew them from this snapshot.
  std::vector<const LayoutNode*> controls;
  if (occupancy.control_nodes.size() == occupancy.control_count) {
    for (std::size_t index : occupancy.control_nodes) {
      if (index < snapshot.nodes.size()) controls.push_back(&snapshot.nodes[index]);
    }
  }
  if (controls.size() != occupancy.control_count) controls = occupancy_controls(snapshot);
  for (std::size_t i = 0; i < controls.size(); ++i) audit.legend.push_back(legend_line(i + 1, *controls[i]));
  audit.occupancy = std::move(occupancy);
  audit.receipts = std::move(receipts);
  return audit;
}

std::string render_layout_audit_text(const LayoutAudit& audit) {
  std::vector<std::string> receipt_lines;
  receipt_lines.reserve(audit.receipts.size());
  for (const LayoutReceipt& receipt : audit.receipts) {
    receipt_lines.push_back("  [" + std::string(receipt_kind_text(receipt.kind)) + "] " + pad_right(receipt.rule, 20) +
                            " " + receipt.detail);
  }
  std::string text = "\u2501\u2501\u2501 LAYOUT AUDIT \u2501\u2501\u2501\n";
  text += render_occupancy_text(audit.occupancy, audit.url, audit.viewport_label);
  text += "\n\nRECEIPTS\n";
  text += join_lines(receipt_lines);
  text += "\n\nLEGEND\n";
  text += join_lines(audit.legend);
  text += "\n\u2501\u2501\u2501 END LAYOUT AUDIT \u2501\u2501\u2501";
  return text;
}

}  // namespace quorvex::layout_audit
