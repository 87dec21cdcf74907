#pragma once
// The arguments of the forced `agent_mise_en_place` tool call: what the user expects of the turn,
// how it relates to the visual layer, and which files to look at. Every field has a default; the
// record is open. The texts are kept as sent: `ui_work` is not checked against the offered words
// and `files_to_load` keeps repeats and empty paths.

#include <string>
#include <string_view>
#include <vector>

#include "records/description.h"
#include "support/result.h"

namespace quorvex::records {

struct MiseArguments {
  std::string user_expects;
  std::string ui_work;
  std::vector<std::string> files_to_load;
};
const RecordDescription<MiseArguments>& describe(Tag<MiseArguments>);

// From the tool call's arguments text.
Result<MiseArguments> read_mise_json(std::string_view arguments);

}  // namespace quorvex::records
