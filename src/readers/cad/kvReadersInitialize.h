#pragma once
// Start-up of the readers: the renderer's start-up (which runs the model's), then every reader
// module's registration. Idempotent; call before a reader is used. It arranges for
// kvReadersFinalize to run at exit.
void kvReadersInitialize();
// Shut-down of the readers, in reverse order of start-up (the model's follows it); runs once, at
// exit or when a program calls it after its last picture is gone.
void kvReadersFinalize();
