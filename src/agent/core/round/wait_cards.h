#pragma once
// The words of the cards a round is kept with before a call waits on the user (tools::ToolRound's
// keep_before_wait): each tells what is left of its call should the app be killed during the wait. While the
// turn still runs they are its record's marks, not its calls' ends: a read of the running turn shows those
// calls as running.

#include <string_view>

namespace quorvex::tools {

// The edit whose approval waits.
inline constexpr std::string_view kEditNotAppliedAtQuit =
    "Not applied: the app quit before the user answered; the file was not changed.";
// The question that waits for its answer.
inline constexpr std::string_view kQuestionNotAnsweredAtQuit = "Not answered: the app quit before the user answered.";
// A call after the one that waits.
inline constexpr std::string_view kCallNotRunAtQuit = "Not run: the app quit before this call ran.";

// Whether `text` is one of those words.
constexpr bool is_wait_card_text(std::string_view text) {
  return text == kEditNotAppliedAtQuit || text == kQuestionNotAnsweredAtQuit || text == kCallNotRunAtQuit;
}

}  // namespace quorvex::tools
