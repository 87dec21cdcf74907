#pragma once
// A chat's folder binding: its main folder and further attached folders.

#include <string>
#include <vector>

#include "support/json.h"

namespace quorvex::state {

struct BoundFolder {
  std::string folder;
  bool is_writable = false;  // false: agent tools may read but not change the folder
  bool operator==(const BoundFolder&) const = default;
};

struct ChatBinding {
  std::string chat_id;
  BoundFolder main;
  std::vector<BoundFolder> attached;
  bool operator==(const ChatBinding&) const = default;
};

// JSON forms, keys in field order: {"folder","isWritable"} and {"chatId","main","attached"}.
OrderedJson to_json(const BoundFolder& folder);
OrderedJson to_json(const ChatBinding& binding);

}  // namespace quorvex::state
