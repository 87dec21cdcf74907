#include "orchestrator/records/usage_record.h"

#include "records/record_json.h"

namespace quorvex::orchestrator {

Result<std::string> write_llm_usage_json(const llm::LlmUsage& usage) {
  return records::write_json_text(usage, TextForm::kPretty);
}

Result<llm::LlmUsage> read_llm_usage_json(std::string_view text) { return records::read_from_text<llm::LlmUsage>(text); }

}  // namespace quorvex::orchestrator
