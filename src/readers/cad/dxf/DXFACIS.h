#pragma once
// Reader of the ACIS bodies (REGION, 3DSOLID, BODY and the surfaces): their SAT text lines are kept
// as stored, for the body to parse when it is loaded; the pen groups go to the body's pen.
#include <string>
#include <vector>

#include "readers/cad/dxf/DXFGeometry.h"

class TdxfACIS : public TdxfPenLine {
public:
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

private:
  std::vector<std::string> FData;
};
