#pragma once
// A chat's folder binding: its main folder and further attached folders.

#include "records/chat_lane_records.h"
#include "support/json.h"

namespace quorvex::lanes {

using records::BoundFolder;
using records::ChatBinding;

// JSON forms, keys in field order: {"folder","isWritable"} and {"chatId","main","attached"}.
OrderedJson to_json(const BoundFolder& folder);
OrderedJson to_json(const ChatBinding& binding);

}  // namespace quorvex::lanes
