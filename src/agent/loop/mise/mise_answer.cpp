#include "agent/loop/mise/mise_answer.h"

#include "agent/turn/prompt/design_stance.h"
#include "records/replies/mise_arguments.h"

namespace quorvex::host_turn {
namespace {

std::string ui_work_word(MiseUiWork work) {
  switch (work) {
    case MiseUiWork::Existing: return "existing";
    case MiseUiWork::New: return "new";
    case MiseUiWork::Both: return "both";
    case MiseUiWork::NotApplicable: break;
  }
  return "not_applicable";
}

}  // namespace

std::string render_mise_stance(const MiseAnswer& answer) {
  return turn::render_design_stance(records::MiseArguments{answer.user_expects, ui_work_word(answer.ui_work), {}});
}

}  // namespace quorvex::host_turn
