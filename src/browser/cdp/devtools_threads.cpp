#include "browser/cdp/devtools_threads.h"

#include <boost/asio/thread_pool.hpp>

namespace quorvex::browser {

runtime::Executor devtools_threads() {
  // Never destroyed: a pool that went first would leave the connections it served nothing to end on.
  static boost::asio::thread_pool* const threads = new boost::asio::thread_pool(2);
  return threads->get_executor();
}

}  // namespace quorvex::browser
