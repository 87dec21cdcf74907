#include "agent/tools/analysis/analysis_input.h"

#include "records/json_schema.h"

namespace quorvex::tools {

const records::RecordDescription<AnalysisInput>& describe(records::Tag<AnalysisInput>) {
  static const auto description = records::RecordDescription<AnalysisInput>("AnalysisInput");
  return description;
}

Json analysis_schema() { return records::json_schema(describe(records::Tag<AnalysisInput>{})); }

}  // namespace quorvex::tools
