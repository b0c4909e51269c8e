// The shared pool that runs command bodies and the timer loop: one worker per
// processor core, created on first use and kept until the process ends.
#pragma once

#include <asio/thread_pool.hpp>

namespace quorvelle {

asio::thread_pool& async_pool();

}  // namespace quorvelle
