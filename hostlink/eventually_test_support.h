// Waits for a condition another thread makes true (the host link's I/O
// thread, the emulator's server thread): true as soon as it holds, false
// when it still does not after `ms` milliseconds. It looks every 2 ms.
#pragma once

#include <chrono>
#include <thread>

template <typename Pred>
bool Eventually(Pred pred, int ms = 2000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return pred();
}
