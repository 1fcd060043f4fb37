#include "foundation/kvInitialize.h"

#include "foundation/kvConsts.h"

void kvInitialize() {
  kvConstsInitialize();
}
