#include <malloc.h>

#include <cstddef>
#include <functional>
#include <string>

#include <boost/asio/strand.hpp>
#include <gtest/gtest.h>

#include "runtime/runtime.h"

namespace quorvex::runtime {
namespace {

// The heap in use, every arena counted.
std::size_t heap_in_use() { return mallinfo2().uordblks; }

// A strand that ends at once leaves the heap as it was, unless it was the first to draw one of its
// context's shared locks, which then stays for good. Once a runtime has started, no strand of either
// of its contexts makes a lock any more: they were all made at the start, and none is cut from a heap
// that a long run has spread out.
TEST(StrandLocks, EveryLockOfBothContextsIsMadeAtTheStart) {
  struct Case {
    std::string context;
    std::function<void(Runtime&)> draw;
  };
  const Case cases[] = {
      {"workers", [](Runtime& runtime) { (void)boost::asio::make_strand(runtime.executor()); }},
      {"blocking pool", [](Runtime& runtime) { (void)runtime.serial_executor(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.context);
    Runtime runtime({.worker_threads = 2, .blocking_threads = 2});
    c.draw(runtime);  // the first draw's own one-time blocks
    const std::size_t before = heap_in_use();
    for (int i = 0; i < 8192; ++i) c.draw(runtime);
    const std::size_t after = heap_in_use();
    EXPECT_EQ(after > before ? after - before : 0, 0u) << "bytes kept by strands drawn after the start";
  }
}

}  // namespace
}  // namespace quorvex::runtime
