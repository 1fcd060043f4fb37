#include "foundation/kvInitialize.h"

#include "foundation/Properties.h"
#include "foundation/kvCodePages.h"
#include "foundation/kvConsts.h"

void kvInitialize() {
  kvConstsInitialize();
  kvCodePagesInitialize();
  kvPropertiesInitialize();
}
