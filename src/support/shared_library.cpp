#include "support/shared_library.h"

#include <dlfcn.h>

#include <utility>

namespace quorvex {
namespace {

// The loader's own account of the last failure on this thread (dlerror's state is per thread).
std::string loader_error() {
  const char* text = dlerror();
  return text != nullptr ? std::string(text) : std::string("no reason given");
}

}  // namespace

Result<SharedLibrary> SharedLibrary::open(const std::string& soname) {
  dlerror();  // clears an earlier failure's text
  void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return Err(soname + " could not be opened: " + loader_error());
  return SharedLibrary(handle, soname);
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), soname_(std::move(other.soname_)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    soname_ = std::move(other.soname_);
  }
  return *this;
}

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

Result<void*> SharedLibrary::address_of(const char* name) const {
  dlerror();
  void* address = dlsym(handle_, name);
  if (address == nullptr) {
    return Err(soname_ + " has no function " + name + ": " + loader_error());
  }
  return address;
}

}  // namespace quorvex
