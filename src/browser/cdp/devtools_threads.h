#pragma once
// The threads the DevTools connections of the process run on, and the guard's file reads: made on
// first use and kept for the life of the process (as the spawning thread of platform/ is), so that
// a connection's last owner may let it go at any time, also after the runtime has gone at exit,
// and what it holds still ends where it was made.

#include <memory>
#include <utility>

#include <boost/asio/post.hpp>

#include "runtime/runtime.h"

namespace quorvex::browser {

runtime::Executor devtools_threads();

// Frees `value` on those threads, beside the caller's next steps rather than in their way: for a large
// tree that is done with (a page's accessibility tree, as read and as parsed), whose freeing takes
// longer than a request to the browser.
template <class T>
void free_on_devtools_threads(T value) {
  boost::asio::post(devtools_threads(), [held = std::make_shared<T>(std::move(value))] {});
}

}  // namespace quorvex::browser
