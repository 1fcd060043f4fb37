#pragma once
// Helpers of the writer tests: drawings opened through our reader, saved by the DXF writer into
// memory, and read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/kvConstsEnums.h"
#include "render/CADImage.h"

class TkvCADtoDXF;

namespace kvtest {

// The drawing of a DXF file through our reader; a broken file keeps what was read.
std::unique_ptr<TkvCADImage> OpenDrawing(const std::filesystem::path& AFile);
// The drawing of DXF text in memory.
std::unique_ptr<TkvCADImage> ReadDrawing(const std::string& ADxf);
// An empty drawing as a new picture makes it.
std::unique_ptr<TkvCADImage> NewDrawing();
// The DXF writer's output for the picture, saved to memory.
std::string SaveDXF(TkvCADImage* APicture, TkvDWGVersion AVersion = acR2000,
                    TkvCADtoDXF** AWriter = nullptr);

} // namespace kvtest
