#include "host_turn/mise/mise_side_call.h"

namespace quorvex::host_turn {

// Until the side call is built a turn makes none and inspects nothing before its first request.
runtime::Task<MiseSideCallResult> run_mise_side_call(MiseSideCallInput /*input*/) {
  co_return MiseSideCallResult(MiseSkipped{});
}

runtime::Task<InspectBookendResult> build_inspect_bookend(InspectBookendInput /*input*/) {
  co_return InspectBookendResult(false);
}

}  // namespace quorvex::host_turn
