// Seismic traces: the display parameters of GDP -4 and the traces of GDP -5 as flat lines and
// fills.
#include "readers/plot/cgm/CGMSism.h"

#include "readers/plot/cgm/CGMImage.h"

TkvSism::TkvSism(TkvCGMImage* AImage)
    : FImage(AImage), FActiveSection(AImage ? AImage->GetCurrentBlock() : nullptr) {}

TkvSism::~TkvSism() = default;

void TkvSism::Clear() {
  FTrace = 0;
  FSampleD.clear();
  FCoind.clear();
}
