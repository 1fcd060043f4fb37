#pragma once
// How many cores this process may run on.

// The cores of the process's affinity mask (at least 1): a process pinned to a few cores gets no
// more threads than it can run at once.
unsigned UsableCores();
