#include "lanes/chat_binding.h"

namespace quorvex::lanes {

OrderedJson to_json(const BoundFolder& folder) {
  OrderedJson out = OrderedJson::object();
  out["folder"] = folder.folder;
  out["isWritable"] = folder.is_writable;
  return out;
}

OrderedJson to_json(const ChatBinding& binding) {
  OrderedJson out = OrderedJson::object();
  out["chatId"] = binding.chat_id;
  out["main"] = to_json(binding.main);
  OrderedJson attached = OrderedJson::array();
  for (const auto& folder : binding.attached) attached.push_back(to_json(folder));
  out["attached"] = std::move(attached);
  return out;
}

}  // namespace quorvex::lanes
