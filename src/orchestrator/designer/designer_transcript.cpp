#include "orchestrator/designer/designer_transcript.h"

#include <string>
#include <vector>

#include "agent/turn/snapshot/turn_record.h"

namespace quorvex::orchestrator::designer {

std::string designer_transcript(const Json& thread) {
  std::vector<std::string> texts;
  for (const turn::StoredTurn& turn : turn::read_stored_thread(thread).turns) {
    if (!turn.user_content.empty()) texts.push_back(turn.user_content);
    texts.insert(texts.end(), turn.replies.begin(), turn.replies.end());
  }
  std::string joined;
  for (const std::string& text : texts) {
    if (!joined.empty()) joined += "\n\n";
    joined += text;
  }
  return joined;
}

}  // namespace quorvex::orchestrator::designer
