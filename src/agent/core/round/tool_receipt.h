#pragma once
// The receipt every tool call leaves for the user: what the window shows of the call, kept in the stored
// turn. Inside the turn it is this record; its JSON is written where it leaves (the feed, the stored turn,
// a door):
//
//   {"args", "code" (a repeated call's), "error" (failures), "id", "label", "metadata", "name",
//    "observation", "result", "status", "wireKind"}

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/description.h"
#include "support/json.h"

namespace quorvex::tools {

struct ToolReceipt {
  std::string id;
  std::string name;  // as the model wrote it
  Json args;         // the call's arguments
  std::string status;  // "done", "error" or "stopped"
  std::optional<std::string> code;   // a repeated call's code; left out when none
  std::string label;
  std::string result;                // the result text the user reads
  std::optional<std::string> error;  // a failure's message; left out when none
  Json observation;                  // what the window draws of the outcome
  Json metadata;                     // {"workspaceRuntime": true, "wireKind", ...}: the window's marks
  std::string wire_kind;
  bool operator==(const ToolReceipt&) const = default;
};

const records::RecordDescription<ToolReceipt>& describe(records::Tag<ToolReceipt>);

// The receipt as the window and the stored turn read it.
Json tool_receipt_json(const ToolReceipt& receipt);

// Each receipt's JSON, in order.
std::vector<Json> tool_receipts_json(std::span<const ToolReceipt> receipts);

}  // namespace quorvex::tools
