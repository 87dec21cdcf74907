#include "agent/core/round/tool_receipt.h"

#include "records/record_json.h"

namespace quorvex::tools {

using records::RecordDescription;
using records::Tag;

const RecordDescription<ToolReceipt>& describe(Tag<ToolReceipt>) {
  using R = ToolReceipt;
  static const auto description = RecordDescription<R>("ToolReceipt")
                                      .required("args", &R::args)
                                      .optional("code", &R::code)
                                      .omit_when_absent()
                                      .optional("error", &R::error)
                                      .omit_when_absent()
                                      .required("id", &R::id)
                                      .required("label", &R::label)
                                      .required("metadata", &R::metadata)
                                      .required("name", &R::name)
                                      .required("observation", &R::observation)
                                      .required("result", &R::result)
                                      .required("status", &R::status)
                                      .required("wireKind", &R::wire_kind);
  return description;
}

Json tool_receipt_json(const ToolReceipt& receipt) { return records::to_json_value(receipt); }

std::vector<Json> tool_receipts_json(std::span<const ToolReceipt> receipts) {
  std::vector<Json> out;
  out.reserve(receipts.size());
  for (const ToolReceipt& receipt : receipts) out.push_back(tool_receipt_json(receipt));
  return out;
}

}  // namespace quorvex::tools
