#pragma once
// The report record of one audit and its text: the occupancy map, the receipts and the legend of
// the controls in view, between the "━━━ LAYOUT AUDIT ━━━" and "━━━ END LAYOUT AUDIT ━━━" lines.

#include <string>
#include <vector>

#include "layout_audit/core/layout_snapshot.h"
#include "layout_audit/occupancy_map.h"
#include "layout_audit/receipts/layout_receipt.h"

namespace quorvex::layout_audit {

struct LayoutAudit {
  std::string url;
  std::string viewport_label;  // width x height, whole numbers: "1280x720"
  OccupancyGrid occupancy;
  LayoutReceipts receipts;          // in the order the rules made them
  std::vector<std::string> legend;  // one line per numbered control, in reading order
};

// The legend lists the controls the occupancy map numbers, under the map's numbers.
LayoutAudit build_layout_audit(const LayoutSnapshot& snapshot, OccupancyGrid occupancy, LayoutReceipts receipts);

// The report text; no line feed after the closing marker.
std::string render_layout_audit_text(const LayoutAudit& audit);

}  // namespace quorvex::layout_audit
