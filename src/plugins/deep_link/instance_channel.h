#pragma once
// The channel through which a later start of the application hands its deep
// links to the instance already running: a Unix socket in a folder only the
// user can enter, one per data folder (start-up chooses its path). The sender
// writes {"urls": [...]} and closes its side; the listener answers "ok" and
// passes the accepted links on.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/result.h"

namespace quorvex::plugins::deep_link {

using DeepLinkHandler = std::function<void(std::vector<std::string> urls)>;

class DeepLinkListener {
 public:
  // Listens at `socket_path` (creating its folder with mode 0700). A socket
  // left behind by an instance that is gone is replaced; when another
  // instance is listening the answer is an error. Only links of the given
  // schemes, sent by a process of the same user, reach `on_links` (on the
  // listener's thread).
  static Result<std::unique_ptr<DeepLinkListener>> start(std::filesystem::path socket_path,
                                                         std::vector<std::string> schemes, DeepLinkHandler on_links);
  ~DeepLinkListener();  // stops the thread and removes the socket
  DeepLinkListener(const DeepLinkListener&) = delete;
  DeepLinkListener& operator=(const DeepLinkListener&) = delete;

  const std::filesystem::path& socket_path() const;

 private:
  struct Impl;
  explicit DeepLinkListener(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Sends the links to the instance listening at `socket_path`. true: it
// confirmed them; false: nobody is listening there (or it did not confirm).
bool send_deep_links(const std::filesystem::path& socket_path, const std::vector<std::string>& urls);

}  // namespace quorvex::plugins::deep_link
