#include "host/page_calls/async_pool.h"

#include <algorithm>
#include <thread>

namespace quorvelle {

asio::thread_pool& async_pool() {
  // Never destroyed: the timer loop runs forever, and joining it at exit
  // would keep the process from ending.
  static auto* pool = new asio::thread_pool(std::max(1u, std::thread::hardware_concurrency()));
  return *pool;
}

}  // namespace quorvelle
