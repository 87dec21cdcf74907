#include "records/stored/disk_pulse.h"

#include "records/record_json.h"

namespace quorvex::records::stored {

const RecordDescription<DiskPulse>& describe(Tag<DiskPulse>) {
  using R = DiskPulse;
  static const auto description = RecordDescription<R>("DiskPulse")
                                      .required("created", &R::created)
                                      .required("edited", &R::edited)
                                      .required("deleted", &R::deleted)
                                      .required("files", &R::files)
                                      .required("addedLines", &R::added_lines)
                                      .required("removedLines", &R::removed_lines)
                                      .required("hasActivity", &R::has_activity);
  return description;
}

Result<std::string> write_disk_pulse(const DiskPulse& pulse) { return write_json_text(pulse); }

}  // namespace quorvex::records::stored
