#include "platform/BitmapCanvas.h"

void TBitmap::FlushCanvas() const {}
void TBitmap::MarkRowsTouched() const {}
void TBitmap::Draw(TDC&, const TRect&) {
  throw EInvalidGraphic("Drawing a bitmap needs the device context, which is not built yet");
}
