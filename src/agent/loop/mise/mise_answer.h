#pragma once
// The usable part of a mise-en-place answer, as the turn keeps it for its later wakes, and the
// design-stance text made of it.

#include <string>
#include <vector>

namespace quorvex::host_turn {

// How the work relates to the visual layer.
enum class MiseUiWork { Existing, New, Both, NotApplicable };

// The usable part of a side-call answer.
struct MiseAnswer {
  std::string user_expects;
  std::vector<std::string> files_to_load;  // workspace-relative, normalised, no blanks or repeats
  MiseUiWork ui_work = MiseUiWork::NotApplicable;
};

// The design-stance text of the answer.
std::string render_mise_stance(const MiseAnswer& answer);

}  // namespace quorvex::host_turn
