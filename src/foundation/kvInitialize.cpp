#include "foundation/kvInitialize.h"

#include "foundation/kvCodePages.h"
#include "foundation/kvConsts.h"

void kvInitialize() {
  kvConstsInitialize();
  kvCodePagesInitialize();
}
