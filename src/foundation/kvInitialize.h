#pragma once
// Start-up of the engine: every module's registration, in link order. Call once before use; it
// arranges for kvFinalize to run at exit.
void kvInitialize();
// Shut-down of the foundation, in reverse order of start-up; runs once (at exit, or earlier when a
// program calls it after its last use of the engine).
void kvFinalize();
