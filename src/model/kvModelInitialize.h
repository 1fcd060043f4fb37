#pragma once
// Start-up of the document model: the foundation, the fonts, the model module's state, then every
// model module's registration. Idempotent; call before the model is used. It arranges for
// kvModelFinalize to run at exit.
//
// Threads: process-wide settings, registries and hooks are set here and by the application at
// start-up, before the first document; they are not changed while documents are in use. One
// document (with its entities) belongs to one thread at a time. The decimal separator of number
// text is per thread.
void kvModelInitialize();
// Shut-down of the model, in reverse order of start-up (the foundation's follows it); runs once,
// at exit or when a program calls it after its last document is gone.
void kvModelFinalize();
