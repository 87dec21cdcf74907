#pragma once
// An X display of the test's own: an Xvfb server on a free display number, for programs that open
// windows (a windowed browser). Ended when the object goes.
//
//   auto display = VirtualDisplay::start(1920, 1080);
//   if (!display) GTEST_SKIP() << display.error();
//   EnvGuard env; env.set("DISPLAY", (*display)->name());

#include <memory>
#include <string>

#include <sys/types.h>

#include "support/result.h"

namespace quorvex::testing {

class VirtualDisplay {
 public:
  static Result<std::unique_ptr<VirtualDisplay>> start(int width, int height);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // ":<number>", for DISPLAY.
  const std::string& name() const { return name_; }

 private:
  VirtualDisplay(pid_t pid, std::string name) : pid_(pid), name_(std::move(name)) {}
  pid_t pid_;
  std::string name_;
};

}  // namespace quorvex::testing
