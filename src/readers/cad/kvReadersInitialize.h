#pragma once
// Start-up of the readers: the renderer's start-up (which runs the model's), then every reader
// module's registration. Idempotent; call before a reader is used.
void kvReadersInitialize();
