#include "agent/tools/analysis/analysis_input.h"

#include "records/description.h"

namespace quorvex::tools {

const records::RecordDescription<AnalysisInput>& describe(records::Tag<AnalysisInput>) {
  static const auto description = records::RecordDescription<AnalysisInput>("AnalysisInput");
  return description;
}

}  // namespace quorvex::tools
