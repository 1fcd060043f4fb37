#pragma once
// Start-up of the renderer: the document model's start-up, then the hooks through which the
// model reaches drawing pictures and the platform's gradient fill. Idempotent.
void kvRenderInitialize();
