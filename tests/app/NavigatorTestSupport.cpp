/*
 * Defines the counting graphic's class record.
 */
#include "NavigatorTestSupport.h"

namespace kvtest {

// The factory passes no arguments: 400 x 300, clBlue.
const TGraphicClassInfo TCountingGraphic::Info{
    "TCountingGraphic",
    []() -> std::unique_ptr<TGraphic> { return std::make_unique<TCountingGraphic>(); }};

} // namespace kvtest
