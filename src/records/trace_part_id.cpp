#include "records/trace_part_id.h"

namespace quorvex {

std::string trace_part_id(Sha256& hasher, int level, std::string_view body) {
  const std::string prefix = std::to_string(level) + '\n';
  std::string id = hasher.add(prefix).add(body).hex();
  id.resize(kTracePartIdDigits);
  return id;
}

std::string trace_part_id(int level, std::string_view body) {
  Sha256 hasher;
  return trace_part_id(hasher, level, body);
}

bool is_trace_part_id(std::string_view text) {
  if (text.size() != kTracePartIdDigits) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace quorvex
