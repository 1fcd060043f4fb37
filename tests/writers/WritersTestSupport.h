#pragma once
// Helpers of the writer tests: drawings opened through our reader, saved by the DXF writer into
// memory, and read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/kvConstsEnums.h"
#include "render/CADImage.h"

class TkvDWGImage;

class TkvCADtoDXF;
class TkvDXFMText;
struct TkvMTextColumns;

namespace kvtest {

// The drawing of a DXF file through our reader; a broken file keeps what was read.
std::unique_ptr<TkvCADImage> OpenDrawing(const std::filesystem::path& AFile);
// The drawing of DXF text in memory.
std::unique_ptr<TkvCADImage> ReadDrawing(const std::string& ADxf);
// An empty drawing, read from an empty DXF file.
std::unique_ptr<TkvCADImage> NewDrawing();
// The DXF writer's output for the picture, saved to memory.
std::string SaveDXF(TkvCADImage* APicture, TkvDWGVersion AVersion = acR2000,
                    TkvCADtoDXF** AWriter = nullptr);

} // namespace kvtest

namespace kvtest {

// One group of a DXF text: the code and the value line as written.
struct TGroup {
  int Code;
  std::string Value;
  friend bool operator==(const TGroup&, const TGroup&) = default;
  friend std::ostream& operator<<(std::ostream& S, const TGroup& G) {
    return S << G.Code << " \"" << G.Value << "\"";
  }
};
using TGroups = std::vector<TGroup>;
// The groups of ASCII DXF text (CR LF line ends expected); a failure when a line is malformed.
TGroups ParseGroups(const std::string& ADxf);
// The records of a section ("ENTITIES", "TABLES" ...): each from its 0 group to the next.
std::vector<TGroups> Records(const TGroups& AGroups, const std::string& ASection);
// The first record of a type in a section, or an empty list.
TGroups FindRecord(const TGroups& AGroups, const std::string& ASection, const std::string& AType,
                   int ANth = 0);
// The values of a code in a record, in order.
std::vector<std::string> Values(const TGroups& ARecord, int ACode);
bool Has(const TGroups& ARecord, int ACode, const std::string& AValue);

} // namespace kvtest

namespace kvtest {

void WriteFileBytes(const std::filesystem::path& AFile, const std::string& AData);
// Entities by the record name they are written as, for the kinds both writers write as records
// of their own: the model space (and, with APaper, the paper layout the writers write), with
// proxies and ACIS bodies counted as the entities they hold, and (in DXF) no dimension without
// a block, which the DXF writer leaves out. ADwgNames: DWG record names
// ("DIMENSION_LINEAR"), else DXF ones ("DIMENSION").
std::map<std::string, int> ModelCensus(TkvCADImage& P, bool APaper, bool ADwgNames = false);
// Runs a peer script (python3) over the arguments, AItem of them an item (a file, or a frame, a
// picture and a file), the items spread evenly over up to four processes side by side, no more
// than the cores this process may run on: each process pays the script's imports once. ALead is
// passed first to every process when not empty. The JSON lines they print.
std::vector<std::string> RunPeerInParallel(const std::string& AScript,
                                           const std::vector<std::string>& AArgs,
                                           const std::string& ALead = {}, size_t AItem = 1);
// The bytes of the drawing written as DWG by our writer, and a drawing read from DWG bytes by our
// reader; the two together with the clock fixed.
std::vector<uint8_t> DWGBytes(TkvCADImage* APicture);
std::unique_ptr<TkvDWGImage> ReadDWGBytes(const std::vector<uint8_t>& ABytes);
std::unique_ptr<TkvDWGImage> DWGWrittenAndRead(TkvCADImage* APicture);
// A drawing given as DXF groups (code and value in turn).
std::unique_ptr<TkvCADImage> DrawingOfGroups(const std::vector<std::string>& AGroups);
// A drawing given as DXF groups, and the same drawing written as DWG by our writer (the clock
// fixed) and read back by our reader.
struct TDWGRoundTrip {
  std::unique_ptr<TkvCADImage> Written, Read;
};
TDWGRoundTrip DWGRoundTripOfGroups(const std::vector<std::string>& AGroups);
// Two dynamic columns 10 wide, a gutter of 1.5 apart, 5 and 3 high.
TkvMTextColumns TwoDynamicColumns();
// An MTEXT of ten words, 1 high, set in AColumns.
TkvEntityPtr<TkvDXFMText> ColumnMText(const TkvMTextColumns& AColumns);
// The ink IoU (tolerance 1) of two PNG files, by the shared ink_iou.py; -1 when it fails.
double InkIoUOfFiles(const std::string& AOurs, const std::string& ARef);

} // namespace kvtest
