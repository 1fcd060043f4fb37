// The graphics a proxy entity carries, decoded as both stream layouts.
#include "fuzz/FuzzEntry.h"
#include "model/kvModelInitialize.h"
#include "model/kvProxyGraphics.h"
#include "model/kvProxyReader.h"

#include <exception>
#include <span>
#include <vector>

// Decodes the same bytes twice, with new lists and a new reader for each version, so nothing of a
// pass that failed reaches the next. A std::exception ends just the pass it came from.
KV_FUZZ_ENTRY(fuzz_proxy_graphics) {
  kvModelInitialize();
  for (TkvDWGVersion Version : {acR2000, acR2007}) {
    std::vector<TkvEntityPtr<>> Entities;
    std::vector<TkvProxyEntityProps> Props;
    TCustomAlignedDataReader Reader(std::span<const uint8_t>(Data, Size), 0, Version);
    try {
      ReadProxyGraphics(Entities, Props, nullptr, Reader);
    } catch (const std::exception&) {
    }
  }
  return 0;
}
