#pragma once
// One fuzz entry per reader entry point. Each fuzz_NAME.cpp in this folder holds one
// KV_FUZZ_ENTRY(fuzz_NAME) { ... } body that reads Data[0..Size) and must never crash, hang or
// grow without bound. Built with the fuzzer option, every file becomes its own libFuzzer program;
// in the normal build all of them register by name with the replay test, which runs the saved
// inputs of the shared corpus and of tests/data/fuzz through them.
#include <cstddef>
#include <cstdint>
#include <span>

namespace kvfuzz {

using TFuzzEntry = int (*)(const uint8_t* Data, size_t Size);
// Registers an entry under its name (the folder its saved inputs lie in); answers true.
bool RegisterEntry(const char* Name, TFuzzEntry Entry);
// The entry of that name, or nullptr.
TFuzzEntry FindEntry(const char* Name);

} // namespace kvfuzz

#ifdef KV_FUZZ_LIBFUZZER
#define KV_FUZZ_ENTRY(Name)                                                                        \
  static int Name##_Run(const uint8_t* Data, size_t Size);                                         \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {                        \
    return Name##_Run(Data, Size);                                                                 \
  }                                                                                                \
  static int Name##_Run(const uint8_t* Data, size_t Size)
#else
#define KV_FUZZ_ENTRY(Name)                                                                        \
  static int Name##_Run(const uint8_t* Data, size_t Size);                                         \
  [[maybe_unused]] static const bool Name##_Registered = kvfuzz::RegisterEntry(#Name, Name##_Run); \
  static int Name##_Run(const uint8_t* Data, size_t Size)
#endif
