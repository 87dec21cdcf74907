#include "mcp/private_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "support/os_error.h"

namespace quorvex::mcp {

Status ensure_private_folder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return Err(os_err(error.value()).message);
  if (::chmod(folder.c_str(), 0700) != 0) return os_err(errno);
  return {};
}

}  // namespace quorvex::mcp
