#include "paths/prompt_path.h"

#include <algorithm>

namespace quorvex::paths {

std::string to_prompt_path(const std::filesystem::path& root, const std::filesystem::path& path) {
  const std::filesystem::path relative = path.lexically_proximate(root);
  std::string text = relative.generic_string();
  if (text == ".") text.clear();
  if (text.rfind("..", 0) == 0) text = path.generic_string();
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

}  // namespace quorvex::paths
