#pragma once
// What the window is asked to approve before an edit is applied: the body of a
// "host_turn_file_edit_approval" request (the turn's ids are added to it on its way, window_request.h).

#include <cstdint>
#include <string>
#include <vector>

#include "records/description.h"

namespace quorvex::tools {

// The call, its tool and the files it names (at least one target is counted, as an edit naming no path
// still changes a file).
struct EditApprovalAsk {
  std::string operation_id;
  std::string tool_id;
  std::string tool_name;
  std::vector<std::string> paths;
  std::uint64_t target_count = 1;
};

inline const records::RecordDescription<EditApprovalAsk>& describe(records::Tag<EditApprovalAsk>) {
  using R = EditApprovalAsk;
  static const auto description = records::RecordDescription<R>("EditApprovalAsk")
                                      .required("operationId", &R::operation_id)
                                      .required("toolId", &R::tool_id)
                                      .required("toolName", &R::tool_name)
                                      .required("paths", &R::paths)
                                      .required("targetCount", &R::target_count);
  return description;
}

}  // namespace quorvex::tools
