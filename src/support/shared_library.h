#pragma once
// A shared library opened while the program runs, by its soname, through the dynamic loader's
// usual search (as the program's own link would have found it), and the functions taken from it.
// For libraries a start does not need: they load, with what they link, at their first use.
//
//   auto library = SharedLibrary::open("libexample.so.1");
//   if (!library) return Err(library);            // names the library and says what the loader said
//   Status found = library->find("example_start", table.start);
//
// Closing the library (dropping it) leaves every function taken from it dangling: a table of
// functions keeps its library beside it.

#include <string>

#include "support/result.h"

namespace quorvex {

class SharedLibrary {
 public:
  // Opens `soname` with every function bound at once and none of its names made global.
  static Result<SharedLibrary> open(const std::string& soname);

  SharedLibrary(SharedLibrary&& other) noexcept;
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  ~SharedLibrary();

  const std::string& soname() const { return soname_; }

  // Sets `slot` to the function `name`; the error names the function and the library.
  template <class Function>
  Status find(const char* name, Function*& slot) const {
    Result<void*> address = address_of(name);
    if (!address) return Err(address);
    slot = reinterpret_cast<Function*>(*address);
    return {};
  }

 private:
  SharedLibrary(void* handle, std::string soname) : handle_(handle), soname_(std::move(soname)) {}
  Result<void*> address_of(const char* name) const;

  void* handle_ = nullptr;
  std::string soname_;
};

}  // namespace quorvex
