// The entry libFuzzer calls, shared by every target. libFuzzer's own -malloc_limit_mb sees one
// allocation at a time; this also catches an input that takes its memory in many pieces.
#include <sanitizer/allocator_interface.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "FuzzInput.h"

namespace {

constexpr long long kInputMemoryLimit = 100LL << 20;

// Bytes held by the heap: what the sanitizer's allocator handed out less what came back.
long long live = 0;
long long atInputStart = 0;
bool measuring = false;

void onMalloc(const volatile void*, std::size_t size) {
  live += static_cast<long long>(size);
  if (measuring && live - atInputStart > kInputMemoryLimit) {
    measuring = false;
    static const char kMessage[] = "==fuzz== ERROR: one input holds more than 100 MB of memory\n";
    [[maybe_unused]] ssize_t written = write(2, kMessage, sizeof kMessage - 1);
    std::abort();  // libFuzzer reports the input as a crash
  }
}

void onFree(const volatile void* pointer) {
  if (pointer) live -= static_cast<long long>(__sanitizer_get_allocated_size(const_cast<const void*>(pointer)));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  atInputStart = live;
  measuring = true;
  tolva::fuzz::fuzzOne({reinterpret_cast<const char*>(data), size});
  measuring = false;
  return 0;
}
