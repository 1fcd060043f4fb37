// Defaults of the address sanitizer for the test executables; ASAN_OPTIONS still overrides
// each of them.
//
// The allocator gives freed pages back to the system every few seconds by default, and the
// next allocations fault them in again: a corpus test that loads, draws and writes drawing
// after drawing spends a fifth of its time so. Keeping them changes nothing the sanitizer
// checks (the quarantine of freed blocks stays as it is).
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "allocator_release_to_os_interval_ms=-1";
}
