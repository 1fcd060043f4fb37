// The DXF writer's HEADER section.
#include <cstdio>

#include "foundation/kvDWGHelpers.h"
#include "model/DXFConv.h"
#include "render/CADImage.h"
#include "writers/CADtoDXF.h"
#include "writers/kvBufferedStream.h"

namespace {

constexpr char ProducerComment[] = "Created by Brenmoor Ltd.";

std::string VersionCode(TkvDWGVersion AVersion) {
  static constexpr const char* Digits[] = {"04", "06", "07", "09", "13", "14",
                                           "15", "18", "21", "24", "27"};
  const size_t I = std::min<size_t>(size_t(AVersion), std::size(Digits) - 1);
  return std::string("AC10") + Digits[I];
}

} // namespace

int64_t TkvCADtoDXF::ExportHeader() {
  TkvDXFConverter* Doc = GetConverter();
  if (GetOutFileInfo()) {
    WriteStr(999, ProducerComment);
    WriteStr(999, GetCADImage()->GetFileInfo());
  }
  BeginSection("HEADER");
  WriteStr(9, "$ACADVER");
  WriteStr(1, VersionCode(GetVersion()));
  WriteStr(9, "$DWGCODEPAGE");
  WriteStr(3, GetDWGCodePageName(Doc->GetCodePage()));
  int64_t HandSeed = 0;
  if (GetVersion() >= acR13) {
    WriteStr(9, "$HANDSEED");
    HandSeed = FStream->GetPosition();
    char Buf[24];
    std::snprintf(Buf, sizeof Buf, "%16d", 0);
    WriteStr(5, Buf);
  }
  EndSection();
  return HandSeed;
}
