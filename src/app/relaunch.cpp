#include "app/relaunch.h"

#include "platform/child_exec.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorvex::app {

Status relaunch_in_place(const std::filesystem::path& executable, const std::vector<std::string>& args) {
  std::vector<std::string> words;
  words.push_back(executable.string());
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // Descriptors this process opened (sockets, stores, the instance lock) must not reach the new program.
  platform::close_on_exec_from(3);
  execv(words.front().c_str(), argv.data());
  return Err("could not start " + executable.string() + " again: " + std::strerror(errno));
}

}  // namespace quorvex::app
