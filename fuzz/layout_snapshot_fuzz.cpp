// Fuzz target of the layout snapshot's text reader, which reads what a web page's script returned:
// for any text it gives a snapshot or an error, never a crash, and a snapshot it reads goes through
// the whole audit (map, receipt rules, report) to a report text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "layout_audit/core/audit_settings.h"
#include "layout_audit/layout_audit_report.h"
#include "layout_audit/occupancy_map.h"
#include "layout_audit/receipts/collect_receipts.h"
#include "layout_audit/snapshot_reader.h"

using namespace quorvex;
using namespace quorvex::layout_audit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Result<LayoutSnapshot> from_text = read_layout_snapshot_text(text);
  if (from_text) {
    OccupancyGrid grid = render_occupancy_grid(*from_text, kLayoutAuditConfig);
    LayoutReceipts receipts = collect_layout_receipts(*from_text, kLayoutAuditConfig);
    const std::string report = render_layout_audit_text(build_layout_audit(*from_text, std::move(grid),
                                                                           std::move(receipts)));
    if (report.empty()) std::abort();
  }
  return 0;
}
