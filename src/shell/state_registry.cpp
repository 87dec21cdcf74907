#include "shell/state_registry.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace quorvex::shell {

std::string demangled_type_name(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                              std::free);
  if (status == 0 && name) return name.get();
  return type.name();
}

}  // namespace quorvex::shell
