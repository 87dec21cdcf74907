#pragma once
// What happened on disk while a Roduzazed job ran. Written compact, every member always present,
// in this order.

#include <cstdint>
#include <string>

#include "records/description.h"
#include "support/result.h"

namespace quorvex::records::stored {

struct DiskPulse {
  std::uint32_t created = 0;
  std::uint32_t edited = 0;
  std::uint32_t deleted = 0;
  std::uint32_t files = 0;
  std::uint32_t added_lines = 0;
  std::uint32_t removed_lines = 0;
  bool has_activity = false;
};
const RecordDescription<DiskPulse>& describe(Tag<DiskPulse>);

Result<std::string> write_disk_pulse(const DiskPulse& pulse);

}  // namespace quorvex::records::stored
