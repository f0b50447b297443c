// Runs f(i) for every i in [0, n) on up to `threads` threads (the caller's
// among them), each taking the next index as it finishes one: the work of
// an index may vary by orders of magnitude, so no thread is given a fixed
// share.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace accuracy {

template <class F>
void ParallelFor(int threads, std::size_t n, F f) {
  std::atomic<std::size_t> next{0};
  auto run = [&] {
    for (std::size_t i; (i = next++) < n;) f(i);
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads && static_cast<std::size_t>(t) < n; ++t) pool.emplace_back(run);
  run();
  for (std::thread& t : pool) t.join();
}

}  // namespace accuracy
