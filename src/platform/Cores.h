#pragma once
// How many cores this process may run on.

// The cores of the process's affinity mask (at least 1): a process pinned to a few cores gets no
// more threads than it can run at once.
unsigned UsableCores();

#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

// Pins the calling thread to one of its cores for the life of the scope (code that counts the
// usable cores then takes its one-thread road) and puts its former cores back.
class TOneCoreScope {
public:
  TOneCoreScope();
  ~TOneCoreScope();
  TOneCoreScope(const TOneCoreScope&) = delete;
  TOneCoreScope& operator=(const TOneCoreScope&) = delete;
  bool Pinned() const { return FPinned; }

private:
  std::vector<int> FSaved; // the cores before
  bool FPinned = false;
};

// Runs AWork on the calling thread and on up to AThreads - 1 threads more, and returns once every
// run has ended. Where no further thread can be made, those that started share the work.
template <class F> void RunOnThreads(size_t AThreads, F&& AWork) {
  std::vector<std::jthread> Pool;
  try {
    for (size_t T = 1; T < AThreads; ++T)
      Pool.emplace_back(AWork);
  } catch (const std::system_error&) {
  }
  AWork();
}
