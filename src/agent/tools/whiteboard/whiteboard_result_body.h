#pragma once
// The tool's own members of a whiteboard result, as the call writes them and as the receipts read a
// stored result back: its title, scene count, scene summaries, content and error. Written, a member
// that holds nothing is left out (the error whenever it is given); read (read_tool_input_or_empty),
// every member is taken loosely and one that is of no use is none, and a value that is not an object
// has none. Both are the record engine's, from the descriptions.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/description.h"
#include "support/json.h"

namespace quorvex::tools {

struct WhiteboardResultBody {
  std::string title;                       // trimmed; left out when blank
  std::optional<std::int64_t> scene_count;  // a whole number of at least 1
  std::optional<std::vector<Json>> scenes;  // the scene summaries; read: any list
  std::string content;                     // left out when empty
  std::optional<std::string> error;
  bool operator==(const WhiteboardResultBody&) const = default;
};
const records::RecordDescription<WhiteboardResultBody>& describe(records::Tag<WhiteboardResultBody>);

}  // namespace quorvex::tools
