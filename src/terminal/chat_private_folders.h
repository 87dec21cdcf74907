#pragma once
// The folders of each chat's own in one terminal host (session_jail.h): made in the run's folder
// (PrivateFolderRoot) when a jailed command of the chat first needs one, kept while the chat has a
// session in the host and for `keep` after its last one left (so that the chat's next command, which
// often starts after the last one was read and forgotten, finds its files), then removed, as every
// one of them is when the object goes. Not thread-safe: the host's lock guards it.

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/result.h"
#include "terminal/private_folder_root.h"

namespace quorvex::terminal {

class ChatPrivateFolders {
 public:
  using Clock = std::chrono::steady_clock;

  ChatPrivateFolders(std::shared_ptr<PrivateFolderRoot> root, std::chrono::milliseconds keep)
      : root_(std::move(root)), keep_(keep) {}
  ~ChatPrivateFolders();  // removes every chat's folder (blocking)
  ChatPrivateFolders(const ChatPrivateFolders&) = delete;
  ChatPrivateFolders& operator=(const ChatPrivateFolders&) = delete;

  // The chat's folder (a blank chat id is a chat of its own too), made when it has none; the system's
  // reason when it cannot be made.
  Result<std::filesystem::path> folder_for(const std::string& chat, Clock::time_point now);

  // The chat had a session in the host at `now`.
  void seen(const std::string& chat, Clock::time_point now);

  // Takes out the folders of the chats that have had no session for `keep` (those in `live` have one
  // now); the caller removes them (remove_tree) once it holds no lock.
  std::vector<std::filesystem::path> take_expired(const std::set<std::string>& live, Clock::time_point now);

 private:
  struct Chat {
    std::filesystem::path folder;
    Clock::time_point last_seen;
  };
  std::shared_ptr<PrivateFolderRoot> root_;
  std::chrono::milliseconds keep_;
  std::map<std::string, Chat> chats_;
};

}  // namespace quorvex::terminal
