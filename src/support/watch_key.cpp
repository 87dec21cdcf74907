#include "support/watch_key.h"

#include <algorithm>

#include "support/text.h"

namespace quorvex::support {

std::string watch_key_for_path(const std::filesystem::path& path) {
  std::string key = to_valid_utf8(path.string());
  std::replace(key.begin(), key.end(), '\\', '/');
  return key;
}

}  // namespace quorvex::support
