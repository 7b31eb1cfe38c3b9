// What the emulator's tests share.
#pragma once

#include <chrono>
#include <thread>

namespace cabhost_test {

// True once pred holds, polled every 10 ms for at most ms.
template <typename Pred>
bool Eventually(Pred pred, int ms = 3000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace cabhost_test
