#pragma once
// The version strings that drawings carry.
#include "foundation/kvConsts.h"

#include <string>

// "AC1004" .. "AC1027" (R11 and R12 both "AC1009").
std::string DWGVersionToStr(TkvDWGVersion AVersion);
