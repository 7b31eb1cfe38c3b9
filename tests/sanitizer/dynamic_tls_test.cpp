// The leak check scans every thread's memory. Clang 14's runtime, watching
// __tls_get_addr, takes a dynamic thread-local block that starts 16 bytes
// into a page for an old loader's, reads that loader's header (a size and a
// start) out of the 16 bytes before it, which are the allocator's own chunk
// header, and the leak check's tracer dies on the range it names ("Tracer
// caught signal 11"). Mesa's libraries have such blocks, so about one
// sanitizer test program in 250 died at exit after every case had passed.
// The test environment turns the hook off (intercept_tls_get_addr=0); with
// this loader it never found a block's size, so the check scans what it did.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

TEST(SanitizerDynamicTls, ABlockSixteenBytesIntoAPageLeavesTheLeakCheckWhole) {
  void* module = dlopen(TLS_MODULE_PATH, RTLD_NOW);
  ASSERT_NE(module, nullptr) << dlerror();
  const auto touch = reinterpret_cast<char* (*)()>(dlsym(module, "TouchModuleBlock"));
  ASSERT_NE(touch, nullptr);

  // A 32-byte block takes a 48-byte chunk, 16 of them the chunk's header, and
  // a thread is handed a size class's chunks in address order: allocate until
  // the next chunk starts a page, and the loader's block lands 16 bytes in.
  constexpr uintptr_t kChunk = 48, kPage = 4096;
  std::vector<void*> held;
  held.reserve(kPage * 4);
  while (held.size() < held.capacity()) {
    held.push_back(std::malloc(32));
    if ((reinterpret_cast<uintptr_t>(held.back()) + kChunk) % kPage == 16) break;
  }
  const char* block = touch();
  ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % kPage, 16u)
      << "the block lies where the old header is looked for";

  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "no leaks, and the check came back";
  for (void* p : held) std::free(p);
}

}  // namespace
