#pragma once
// Start-up of the engine: every module's registration, in link order. Call once before use.
void kvInitialize();
