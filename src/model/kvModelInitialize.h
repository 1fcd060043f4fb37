#pragma once
// Start-up of the document model: the foundation, the fonts, the model module's state, then every
// model module's registration. Idempotent; call before the model is used.
void kvModelInitialize();
