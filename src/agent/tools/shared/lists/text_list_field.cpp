#include "agent/tools/shared/lists/text_list_field.h"

#include "records/json_text_lists.h"
#include "support/json.h"

namespace quorvex::tools {

records::ReadStatus read_trimmed_text_list(records::Deserializer& from, std::vector<std::string>& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out = records::collect_trimmed_json_strings(value);
  return {};
}

}  // namespace quorvex::tools
