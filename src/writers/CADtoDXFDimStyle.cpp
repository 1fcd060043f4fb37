// The dimension variables of a DIMSTYLE entry.
#include "foundation/kvColors.h"
#include "model/DXFContainersBlock.h"
#include "model/entities/DimStyle.h"
#include "model/entities/TextStyle.h"
#include "platform/Text.h"
#include "writers/CADtoDXF.h"

void TkvCADtoDXF::WriteDimStyleVariables(TkvDXFDimensionStyle* S) {
  WriteFloat(40, S->GetScale());
  WriteFloat(41, S->GetArrowSize());
  WriteFloat(42, S->GetExtLineOffset());
  WriteFloat(44, S->GetExtLineExt());
  WriteInt(73, S->GetDIMTIH() ? 1 : 0);
  WriteInt(74, S->GetDIMTOH() ? 1 : 0);
  WriteInt(75, S->GetDIMSE1() ? 1 : 0);
  WriteInt(76, S->GetDIMSE2() ? 1 : 0);
  WriteInt(77, S->GetTextPosVert());
  WriteFloat(140, S->GetTextHeight());
  WriteFloat(141, S->GetSizeCenterMark());
  WriteFloat(144, S->GetDimLFac());
  WriteFloat(147, S->GetTextOffset());
  WriteInt(173, S->GetDIMSAH() ? 1 : 0);
  WriteInt(174, S->GetDIMTIX());
  WriteInt(176, ColorCADToIndex(S->GetDIMCLRD()));
  WriteInt(177, ColorCADToIndex(S->GetDIMCLRE()));
  WriteInt(178, ColorCADToIndex(S->GetDIMCLRT()));
  WriteInt(281, S->GetDIMSD1() ? 1 : 0);
  WriteInt(282, S->GetDIMSD2() ? 1 : 0);
  WriteInt(271, S->GetDIMDEC());
  if (TkvDXFStyle* T = S->GetTextStyle()) WriteHandle(340, HandleOf(T));
  static const std::pair<int32_t, TkvDimNameVal> Arrows[] = {
      {341, vnDIMLRBLK}, {342, vnDIMBLK}, {343, vnDIMBLK1}, {344, vnDIMBLK2}};
  for (const auto& [Code, Slot] : Arrows) {
    TkvDXFEntity* B = S->GetArrowBlock(Slot);
    if (!B || B->IsLinkObject() || Utf8SameText(B->GetName(), "_CLOSEDFILLED")) continue;
    WriteHandle(Code, HandleOf(B));
  }
  WriteInt(371, ConvertLineWeight(S->GetDIMLWD()));
  WriteInt(372, ConvertLineWeight(S->GetDIMLWE()));
}
