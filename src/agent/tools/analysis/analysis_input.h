#pragma once
// The arguments the model gives the analysis tool (`glimmerod_analyze`): none. Its description
// yields the schema the model is offered, an object without properties; whatever the model sends
// is not read, so no argument is ever refused.

#include "records/description.h"

namespace quorvex::tools {

struct AnalysisInput {};
const records::RecordDescription<AnalysisInput>& describe(records::Tag<AnalysisInput>);

}  // namespace quorvex::tools
