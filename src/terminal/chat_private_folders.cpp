#include "terminal/chat_private_folders.h"

#include "support/files.h"

namespace quorvex::terminal {

namespace {

// The start of a chat folder's name: the chat id's letters, digits, '-' and '_' (at most 40).
std::string folder_prefix(const std::string& chat) {
  std::string prefix = "chat-";
  for (const char c : chat) {
    if (prefix.size() >= 45) break;
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (plain) prefix += c;
  }
  return prefix + "-";
}

}  // namespace

ChatPrivateFolders::~ChatPrivateFolders() {
  for (const auto& [chat, kept] : chats_) (void)remove_tree(kept.folder);
}

Result<std::filesystem::path> ChatPrivateFolders::folder_for(const std::string& chat, Clock::time_point now) {
  if (!root_) return Err(std::string("no folder to make it in"));
  if (auto found = chats_.find(chat); found != chats_.end()) {
    found->second.last_seen = now;
    return found->second.folder;
  }
  auto made = root_->make_folder(folder_prefix(chat));
  if (!made.ok()) return Err(made.error());
  chats_[chat] = Chat{*made, now};
  return std::move(made).value();
}

void ChatPrivateFolders::seen(const std::string& chat, Clock::time_point now) {
  if (auto found = chats_.find(chat); found != chats_.end()) found->second.last_seen = now;
}

std::vector<std::filesystem::path> ChatPrivateFolders::take_expired(const std::set<std::string>& live,
                                                                    Clock::time_point now) {
  std::vector<std::filesystem::path> expired;
  for (auto it = chats_.begin(); it != chats_.end();) {
    if (live.contains(it->first)) {
      it->second.last_seen = now;
    } else if (now - it->second.last_seen >= keep_) {
      expired.push_back(std::move(it->second.folder));
      it = chats_.erase(it);
      continue;
    }
    ++it;
  }
  return expired;
}

}  // namespace quorvex::terminal
