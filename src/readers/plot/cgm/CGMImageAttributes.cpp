// The metafile-descriptor, picture-descriptor, control and attribute elements: they change the
// reader's state, and a few make line types, the colour table or user hatch styles.
#include <algorithm>
#include <vector>

#include "model/DXFConv.h"
#include "platform/ScopeExit.h"
#include "readers/plot/cgm/CGMImage.h"
#include "readers/plot/cgm/CGMReaderBin.h"

namespace {

// Colour tables of files are small; an index past this is no table entry to make.
constexpr int64_t MaxColourTable = 65536;

} // namespace

void TkvCGMImage::DoMetafileVersion() {
  FMetafileVersion = FReader->ReadI();
}

void TkvCGMImage::DoMetafileDescription() {
  // The text is read and dropped, so no field keeps the description.
  FReader->ReadSF();
}

void TkvCGMImage::DoVDCType() {
  FReader->ReadVDC_Type();
}

void TkvCGMImage::DoIntegerPrecision() {
  FReader->ReadI_Precision();
}

void TkvCGMImage::DoRealPrecision() {
  FReader->ReadR_Precision();
}

void TkvCGMImage::DoIndexPrecision() {
  FReader->ReadIX_Precision();
}

void TkvCGMImage::DoColourPrecision() {
  FReader->ReadCCO_Precision();
}

void TkvCGMImage::DoColourIndexPrecision() {
  FReader->ReadCI_Precision();
}

void TkvCGMImage::DoMaximumColourIndex() {
  // The limit goes into the reader's precisions. ReadCI answers a colour record, and an index sits
  // in its first value.
  FReader->Precision().ColourMaximumIndex = int32_t(FReader->ReadCI().Values[0]);
}

void TkvCGMImage::DoColourValueExtent() {
  FReader->ReadColorValuesExtent();
}

void TkvCGMImage::DoMetafileElementList() {
  FReader->MetafileElementList();
}

void TkvCGMImage::DoCharacterSetList() {
  FReader->ReadCharacterSetList();
}

void TkvCGMImage::DoCharacterCodingAnnouncer() {
  FReader->ReadCharacterCodingAnnouncer();
}

void TkvCGMImage::DoNamePrecision() {
  FReader->ReadN_Precision();
}

void TkvCGMImage::DoColourModel() {
  FReader->ReadColorModel();
}

void TkvCGMImage::DoScalingMode() {
  FReader->ReadScalingMode();
}

void TkvCGMImage::DoColourSelectionMode() {
  FReader->ReadColorSelectionMode();
}

void TkvCGMImage::DoLineWidthSpecMode() {
  FReader->Precision().SetLineWidthSpecMode(FReader->ReadWidthSpecificationMode());
}

void TkvCGMImage::DoMarkerSizeSpecMode() {
  FReader->Precision().SetMarkerWidthSpecMode(FReader->ReadWidthSpecificationMode());
}

void TkvCGMImage::DoEdgeWidthSpecMode() {
  FReader->Precision().SetEdgeWidthSpecMode(FReader->ReadWidthSpecificationMode());
}

void TkvCGMImage::DoVDCExtent() {
  // The corners are read in two statements because C++ leaves the order of evaluation of call
  // arguments open. Nested in the call below, the two reads could take the points in swapped
  // order.
  const TFPoint P1 = FReader->ReadP();
  const TFPoint P2 = FReader->ReadP();
  FReader->Precision().SetVDCExtents(MakeFRectByPoints(P1, P2));
}

void TkvCGMImage::DoBackgroundColour() {
  FReader->Container().SetBackgroundColour(FReader->CgmColorToColorCAD(FReader->ReadCD()));
}

void TkvCGMImage::DoVDCIntegerPrecision() {
  FReader->ReadVDC_I_Precision();
}

void TkvCGMImage::DoVDCRealPrecision() {
  FReader->ReadVDC_R_Precision();
}

void TkvCGMImage::DoLineType() {
  FReader->Context().Line().EType = FReader->ReadLineType();
}

void TkvCGMImage::DoEdgeType() {
  FReader->Context().Edge().EType = FReader->ReadLineType();
}

void TkvCGMImage::DoLineWidth() {
  TkvLineProperty& L = FReader->Context().Line();
  // The spec mode decides how ReadSS reads the value, so the mode element has to come before the
  // width it applies to. DoEdgeWidth depends on the edge's own mode in the same way.
  L.Width = FReader->ReadSS(L.GetSpecMode());
}

void TkvCGMImage::DoEdgeWidth() {
  TkvEdgeProperty& E = FReader->Context().Edge();
  E.Width = FReader->ReadSS(E.GetSpecMode());
}

void TkvCGMImage::DoLineColour() {
  FReader->Context().Line().SetColour(FReader->ReadCgmColor());
}

void TkvCGMImage::DoMarkerColour() {
  FReader->Context().Marker().SetColour(FReader->ReadCgmColor());
}

void TkvCGMImage::DoEdgeColour() {
  FReader->Context().Edge().SetColour(FReader->ReadCgmColor());
}

void TkvCGMImage::DoFillColour() {
  FReader->Context().Hatch().SetColour(FReader->ReadCgmColor());
}

void TkvCGMImage::DoMarkerType() {
  // The low seven bits are kept, so an index of 0x83 is stored as 3 and the result stays within 0
  // to 127, even for a negative index.
  FReader->Context().Marker().EType = FReader->ReadIX() & 0x7F;
}

void TkvCGMImage::DoInteriorStyle() {
  FReader->Context().Hatch().InteriorStyle = FReader->ReadInteriorStyle();
}

void TkvCGMImage::DoHatchIndex() {
  FReader->Context().Hatch().HatchIndex = FReader->ReadIX();
}

void TkvCGMImage::DoEdgeVisibility() {
  // The lowest bit alone decides: 1 and 3 show the edge, 0 and 2 hide it.
  FReader->Context().Edge().Visibility = (FReader->ReadVisibility() & 1) != 0;
}

void TkvCGMImage::DoLineCap() {
  const int32_t Cap = FReader->ReadLineCap();
  TkvLineProperty& L = FReader->Context().Line();
  // The cap lives in bits 8 to 11 of the pen style and the join in bits 12 to 15, so each handler
  // clears its own four bits and keeps the other's. With a style of 0x1200, cap 4 gives 0x1100.
  // ApplyAttributes splits the two fields again with the same masks.
  const uint16_t Flags = Cap == 1 || Cap == 3 ? 0 : Cap == 4 ? 256 : 512;
  L.PenStyle = uint16_t((L.PenStyle & ~0x0F00) | Flags);
  // The dash cap is read to consume its value, and the result is not kept.
  FReader->ReadDashCap();
}

void TkvCGMImage::DoLineJoin() {
  const int32_t Join = FReader->ReadLineJoin();
  TkvLineProperty& L = FReader->Context().Line();
  // Codes without a case of their own share the last value, as for the caps: joins 1 and 3 give 0,
  // join 4 gives 4096, anything else 8192.
  const uint16_t Flags = Join == 1 || Join == 3 ? 0 : Join == 4 ? 4096 : 8192;
  L.PenStyle = uint16_t((L.PenStyle & ~0xF000) | Flags);
}

// Writes consecutive entries from a start index until the element's data ends or the limit is
// reached. Existing entries are overwritten, and the table grows by one entry when the index
// stands at its end.
void TkvCGMImage::DoColourTable() {
  TkvContainer& C = FReader->Container();
  std::vector<uint32_t>& Table = C.TableColor();
  int64_t I = FReader->ReadCI().Values[0];
  if (I >= MaxColourTable) return;
  const uint32_t Foreground = C.GetForegroundColour().Color;
  // Entries between the old end and the start index get the foreground colour. With 2 entries and
  // a start of 5 the table grows to 6, entries 2 to 5 take the foreground, and the loop then
  // overwrites entry 5.
  if (I >= int64_t(Table.size())) Table.resize(size_t(I) + 1, Foreground);
  while (!FReader->IsTagEOF() && I < MaxColourTable) {
    const int64_t Mark = FReader->ReadMark();
    // The mask keeps the 24 colour bits, so table entries carry nothing in the high byte.
    const uint32_t RGB = FReader->CgmColorToColorCAD(FReader->ReadCD()).Color & 0xFFFFFF;
    if (I < int64_t(Table.size()))
      Table[size_t(I)] = RGB;
    else
      Table.push_back(RGB);
    ++I;
    // A read that does not move the mark would repeat for ever when the end is not reported. The
    // same guard ends the other data loops here.
    if (FReader->ReadMark() == Mark) break;
  }
}

void TkvCGMImage::DoLineAndEdgeTypeDefinition() {
  const int32_t Index = FReader->ReadIX();
  const std::string Name = LineTypeIndexToName(Index);
  TkvDXFConverter* C = GetConverter();
  // Negative indices are the ones a file may define, and the first definition of a name wins: a
  // later one leaves the existing line type as it is.
  if (Index >= 0 || C->LTypeByName(Name)) return;
  FReader->ReadSS(FReader->Context().Line().GetSpecMode()); // the repeat length: not used
  std::vector<double> Parts;
  // The factor scales the lengths to a quarter and flips its sign after each one, giving dashes as
  // positive and gaps as negative numbers. Lengths 8, 4, 8 become 2, -1, 2.
  double X = 0.25;
  while (!FReader->IsTagEOF()) {
    const int64_t Mark = FReader->ReadMark();
    Parts.push_back(X * FReader->ReadI());
    X = -X;
    if (FReader->ReadMark() == Mark) break;
  }
  C->AddLineType(Name, true, Parts);
}

void TkvCGMImage::DoHatchStyleDefinition() {
  TkvCGMReader& R = *FReader;
  const int32_t Index = R.ReadIX();
  auto It = std::find_if(FHatchStyles.begin(), FHatchStyles.end(),
                         [Index](const TcgmHatchStyle& S) { return S.Index == Index; });
  if (It == FHatchStyles.end()) {
    FHatchStyles.push_back({});
    // push_back may move the vector's storage, which invalidates the old iterator, so it is taken
    // afresh.
    It = FHatchStyles.end() - 1;
    It->Index = Index;
  }
  TcgmHatchStyle& S = *It;
  S.Indicator = R.ReadE();
  const TkvCgmWidthSpecMode Mode = R.Context().Hatch().GetSpecMode();
  // Declarators of one declaration are evaluated from left to right, so the four values are read
  // in stream order. The first two form the base point, the last two the offset point.
  const double A = R.ReadSS(Mode), B = R.ReadSS(Mode), C = R.ReadSS(Mode), D = R.ReadSS(Mode);
  S.BasePoint = {A, B, 0};
  S.OffsetPoint = {C, D, 0};
  S.Length = R.ReadSS(Mode);
  const int32_t N = R.ReadI();
  // The count is bounded by the values the element holds.
  for (int32_t K = 0; K < N && !R.IsTagEOF(); ++K) {
    const int64_t Mark = R.ReadMark();
    S.GapWidths.push_back(R.ReadI());
    if (R.ReadMark() == Mark) break;
  }
  for (int32_t K = 0; K < N && !R.IsTagEOF(); ++K) {
    const int64_t Mark = R.ReadMark();
    S.LineTypes.push_back(R.ReadIX());
    if (R.ReadMark() == Mark) break;
  }
}

// Runs the element's data as a small metafile of its own: the bytes go into a second reader, the
// normal element loop runs over them, and the resulting state is copied back to the outer reader.
void TkvCGMImage::DoMetafileDefaultsReplacement() {
  // The clear-text statement holds no data: the statements after it are ordinary ones. One
  // replacement inside another is skipped, so that nesting cannot recurse.
  if (FReader->GetReaderType() != crtBin || FInDefaultsReplacement) return;
  std::unique_ptr<TkvCGMReader> Nested = FReader->CreateSame();
  // The nested reader starts with the outer precisions and attributes, without which it would
  // misread the data.
  Nested->AssignedParams(*FReader);
  std::vector<uint8_t> Data;
  auto* Bin = static_cast<TkvCGMReaderBin*>(FReader.get());
  while (!Bin->IsTagEOF()) {
    const int64_t Mark = Bin->ReadMark();
    Bin->ReadToBuffer(2);
    // The size comes from the buffer and not from the two bytes asked for, so what is appended is
    // what the reader reports as held.
    Data.insert(Data.end(), Bin->GetBuffer(), Bin->GetBuffer() + Bin->GetBufferSize());
    if (Bin->ReadMark() == Mark) break;
  }
  Nested->Data() = std::move(Data);
  Nested->SetPosition(0);
  // The handlers read through FReader, so the swap lets them work on the nested data unchanged.
  std::swap(FReader, Nested);
  FInDefaultsReplacement = true;
  {
    // The outer reader returns even when the element loop raises. In that case the copy of the
    // state at the end of the method is skipped.
    TScopeExit Back([this, &Nested] {
      std::swap(FReader, Nested);
      FInDefaultsReplacement = false;
    });
    // Row and start are put back after the nested run, so that they again describe the replacement
    // element and not the last element inside it.
    const int32_t Row = FIndexFunction;
    const int64_t Start = FElementStart;
    ReadElements();
    FIndexFunction = Row;
    FElementStart = Start;
  }
  // By now the readers are swapped back and Nested is the inner one again. This copy is what makes
  // the replaced defaults hold for the rest of the file.
  FReader->AssignedParams(*Nested);
}
