#pragma once
// The hand-back audit of a Roduzazed Lite round as the audit reports it: its texts trimmed, its
// verdict as it was.

#include <utility>

#include "records/handback_audit.h"
#include "support/text.h"

namespace quorvex::orchestrator::lite {

inline records::HandbackAudit tidy_handback_verdict(records::HandbackAudit audit) {
  for (std::string* text : {&audit.why, &audit.focus, &audit.gaps, &audit.wall}) *text = trimmed(*text);
  return audit;
}

}  // namespace quorvex::orchestrator::lite
