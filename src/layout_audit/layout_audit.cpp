#include "layout_audit/layout_audit.h"

#include "layout_audit/core/audit_settings.h"
#include "layout_audit/occupancy_map.h"
#include "layout_audit/receipts/collect_receipts.h"
#include "layout_audit/snapshot_reader.h"

namespace quorvex::layout_audit {

Result<LayoutAudit> audit_layout_snapshot(const Json& snapshot) {
  Result<LayoutSnapshot> read = parse_layout_snapshot(snapshot);
  if (!read) return Err(read);
  OccupancyGrid grid = render_occupancy_grid(*read, kLayoutAuditConfig);
  LayoutReceipts receipts = collect_layout_receipts(*read, kLayoutAuditConfig);
  return build_layout_audit(*read, std::move(grid), std::move(receipts));
}

Result<std::string> audit_layout_report_text(const Json& snapshot) {
  Result<LayoutAudit> audit = audit_layout_snapshot(snapshot);
  if (!audit) return Err(audit);
  return render_layout_audit_text(*audit);
}

}  // namespace quorvex::layout_audit
