#include "agent/turn/context/stopped_turn_versions.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "support/text.h"

namespace quorvex::turn {

void append_unique_path_notes(std::vector<tools::PathNote>& destination, std::vector<tools::PathNote> source) {
  for (tools::PathNote& note : source) {
    const std::string_view text = trim_white_space(note.text);
    if (text.empty()) continue;
    const bool known = std::any_of(destination.begin(), destination.end(), [&](const tools::PathNote& held) {
      return held.paths == note.paths && trim_white_space(held.text) == text;
    });
    if (known) continue;
    note.text = std::string(text);
    destination.push_back(std::move(note));
  }
}

}  // namespace quorvex::turn
