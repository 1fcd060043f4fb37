#pragma once
// How many cores this process may run on.

// The cores of the process's affinity mask (at least 1): a process pinned to a few cores gets no
// more threads than it can run at once.
unsigned UsableCores();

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
