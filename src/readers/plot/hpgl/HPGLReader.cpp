// The load driver of the HPGL/2 reader, its plot state (pens, transform, scaling) and the way
// every entity is finished and placed: flat sets, clip blocks and pages.
#include "readers/plot/hpgl/HPGLReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <unordered_map>

#include "foundation/kvColors.h"
#include "foundation/kvXMLParser.h"
#include "foundation/kvZip.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "model/PlotSettings.h"
#include "model/entities/Arc.h"
#include "model/entities/ClipInsert.h"
#include "model/entities/FlatEntity.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/PolyPolygon.h"
#include "model/kvEntitySupportEntities.h"
#include "platform/Streams.h"
#include "platform/Text.h"
#include "readers/plot/hpgl/HPGLImage.h"
#include "readers/plot/hpgl/PCLReader.h"

namespace {

// The zip end-of-directory record lies in the last 64 KiB + 22 bytes of an archive.
bool HasZipDirectory(const uint8_t* AData, size_t ASize) {
  if (ASize < 22) return false;
  // The record is 22 bytes long and its trailing comment at most 65535, hence 65557.
  const size_t From = ASize > 65557 ? ASize - 65557 : 0;
  // The test compares before it decrements, so the body sees ASize - 22 down to From inclusive and
  // the four-byte read stays inside the data.
  for (size_t I = ASize - 22 + 1; I-- > From;)
    if (AData[I] == 'P' && AData[I + 1] == 'K' && AData[I + 2] == 5 && AData[I + 3] == 6)
      return true;
  return false;
}

// A positive number is a dash, a negative one a gap and 0 a dot, as in DXF line types.
const std::vector<double> cLineTypePatterns[TkvHPGLReader::cLineTypeCount] = {
    {2.5, -1, 0, -1, 1, -1, 0, -1}, // -8
    {3.5, -1, 0, -1, 0, -1},        // -7
    {2.5, -1, 1, -1, 1, -1},        // -6
    {3.5, -1, 1, -1, 3.5},          // -5
    {4, -1, 0, -1, 4},              // -4
    {3.5, -3},                      // -3
    {2.5, -5},                      // -2
    {0, -10},                       // -1
    {0, -10},                       // 0
    {0, -10},                       // 1
    {5, -5},                        // 2
    {7, -3},                        // 3
    {8, -1, 0, -1},                 // 4
    {7, -1, 1, -1},                 // 5
    {5, -1, 1, -1, 1, -1},          // 6
    {7, -1, 0, -1, 0, -1},          // 7
    {5, -1, 0, -1, 1, -1, 0, -1},   // 8
};

} // namespace

// ---- tables ----

double TkvHPGLReader::ClampCoord(double V) {
  // std::clamp would hand a NaN back, as its comparisons with the bounds are false. Infinities do
  // end at the bounds.
  if (std::isnan(V)) return 0;
  return std::clamp(V, -cMaxCoord, cMaxCoord);
}

const std::vector<double>& TkvHPGLReader::LineTypePattern(int32_t AIndex) {
  return cLineTypePatterns[std::clamp(AIndex, 0, cLineTypeCount - 1)];
}

// Names count from 1 with at least three digits: LT 2 is entry 10 and thus "LType_011". The
// constructor looks the types up by these names, so the document must hold them under the same
// ones.
std::string TkvHPGLReader::LineTypeName(int32_t AIndex) {
  char Name[32];
  std::snprintf(Name, sizeof(Name), "LType_%.3d", AIndex + 1);
  return Name;
}

// Red is the low byte: pen 2 is red, pen 5 blue. Numbers outside the table get the same colour as
// pens 0 and 1.
TColor TkvHPGLReader::DefaultPenColor(int32_t APen) {
  static constexpr TColor Colors[8] = {0x1FFFFFFF, 0x1FFFFFFF, 0x0000FF, 0x008000,
                                       0x00FFFF,   0xFF0000,   0x800080, 0xFFFF00};
  return APen >= 0 && APen < 8 ? Colors[APen] : 0x1FFFFFFF;
}

// ---- lifetime ----

TkvHPGLReader::TkvHPGLReader(TkvDXFConverter* AConverter, TStream* AStream)
    : FDXFConverter(AConverter), FStream(AStream) {
  if (auto* H = dynamic_cast<TkvHPGLConverter*>(FDXFConverter)) H->SetHPGLReader(this);
  FPCLReader = std::make_unique<TpclReader>(this);
  FXMLParser = std::make_unique<TkvParser>();
  FPJLNode = FXMLParser->CreateRootNode("PJL", false);
  // Looked up once, so the document's line types must exist before a reader is constructed.
  for (int32_t I = 0; I < cLineTypeCount; ++I)
    FLineTypes[I] = FDXFConverter ? FDXFConverter->LTypeByName(LineTypeName(I)) : nullptr;
  ResetDefaults();
}

TkvHPGLReader::~TkvHPGLReader() {
  // Another reader may have registered with the converter since; its entry must stay.
  if (auto* H = dynamic_cast<TkvHPGLConverter*>(FDXFConverter); H && H->GetHPGLReader() == this)
    H->SetHPGLReader(nullptr);
}

// ---- input ----

void TkvHPGLReader::Progress(int32_t AStage) {
  if (FOnProgress) FOnProgress(AStage, FPos && FMem ? FPos - FMem : 0, FLimit - FMem);
}

// Each input step may replace the converter's source, so the order matters: unzip first, take the
// pointers, decode UTF-16 (which takes them again), and then look for a prologue in the final
// text.
void TkvHPGLReader::ReadFile() {
  if (!FStream || !FDXFConverter) return;
  FTerminator.assign(1, ';');
  FDXFConverter->SetSourceStream(*FStream);
  UnpackZip();
  TCustomMemoryStream* Src = FDXFConverter->GetSource();
  // The document's copy has a terminator behind its limit: the data end there.
  FMem = Src ? Src->GetMemory() : nullptr;
  FPos = FMem;
  FLimit = FMem ? FDXFConverter->GetLimit() : nullptr;
  Progress(0);
  ResetDefaults();
  FHPPens[0].Color = 0x1FFFFFFF;
  FError = false;
  // Cleared here and not in ResetDefaults, which resets plot state and may run more than once in a
  // read.
  FDroppedCommand.clear();
  FDroppedPlace = {};
  // Four bytes or fewer are not read at all; ConvertUTF16 relies on this when it looks up to three
  // bytes ahead.
  if (!Src || FLimit - FMem <= 4) {
    Progress(2);
    FMem = FPos = FLimit = nullptr;
    return;
  }
  ConvertUTF16();
  SkipPrologue();
  RunCommands();
  FinishHatch();
  // PCL rows still waiting become a raster while the clip and the page are still open.
  if (FPCLReader->HasRows()) FPCLReader->BuildRaster();
  CloseClip();
  // Progress works out position and total from the pointers, so it runs before they are cleared.
  Progress(2);
  FMem = FPos = nullptr;
  FLimit = nullptr;
}

void TkvHPGLReader::UnpackZip() {
  TCustomMemoryStream* Src = FDXFConverter->GetSource();
  if (!Src) return;
  const size_t Size = size_t(FDXFConverter->GetLimit() - Src->GetMemory());
  if (!HasZipDirectory(Src->GetMemory(), Size)) return;
  TkvUnzipFile Zip;
  try {
    // The archive gets its own copy of the bytes, because SetSourceStream below replaces the
    // source they come from.
    TMemoryStream Archive(std::vector<uint8_t>(Src->GetMemory(), Src->GetMemory() + Size));
    Zip.LoadFromStream(Archive);
  } catch (const std::exception&) {
    return; // not an archive: the bytes are read as they are
  }
  const int32_t Count = int32_t(Zip.GetContents().size());
  for (int32_t I = 0; I < Count; ++I) {
    // 0x10 is the directory attribute. The first entry that is not a directory is the one tried;
    // if it cannot be extracted, the source stays as it was.
    if (Zip.GetFileAttr(I) & 0x10) continue;
    TMemoryStream Entry;
    if (Zip.ExtractFile(I, Entry)) {
      Entry.SetPosition(0);
      FDXFConverter->SetSourceStream(Entry);
    }
    break;
  }
}

// Turns UTF-16 text, low byte first, into bytes of the system code page and makes them the new
// source. Plain input is left untouched.
void TkvHPGLReader::ConvertUTF16() {
  const size_t Size = size_t(FLimit - FMem);
  bool Convert = false;
  size_t Skip = 0;
  if (Size >= 2 && FMem[0] == 0xFF && FMem[1] == 0xFE) {
    // The byte-order mark: read byte-wise such a file would draw nothing.
    Convert = true;
    Skip = 2;
  } else {
    size_t P = 0;
    while (P + 4 < Size && FMem[P] == 0)
      ++P;
    // Without a mark, the first non-zero byte decides: it must be followed by a zero, and then by
    // 0xFF or by a second character whose high byte is zero. "IN" stored as 49 00 4E 00 passes;
    // plain "IN;SP1" fails at its second byte. Data of zeros up to the last four bytes are
    // converted too.
    Convert = P + 4 >= Size || (FMem[P + 1] == 0 && (FMem[P + 2] == 0xFF || FMem[P + 3] == 0));
  }
  if (!Convert) return;
  // Character by character, each different one converted once: the platform's converter takes
  // time that grows with the square of the characters a code page lacks in one text.
  const uint32_t CodePage = GetACP();
  std::unordered_map<char32_t, std::string> Known;
  std::string Bytes;
  // An odd last byte is dropped.
  const size_t Count = (Size - Skip) / 2;
  Bytes.reserve(Count);
  auto Unit = [&](size_t I) {
    return char32_t(FMem[Skip + 2 * I] | (FMem[Skip + 2 * I + 1] << 8));
  };
  for (size_t I = 0; I < Count; ++I) {
    char32_t C = Unit(I);
    if (C >= 0xD800 && C <= 0xDBFF && I + 1 < Count && Unit(I + 1) >= 0xDC00 &&
        Unit(I + 1) <= 0xDFFF) {
      // A surrogate pair joins into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600. The second half is stepped over.
      C = 0x10000 + ((C - 0xD800) << 10) + (Unit(I + 1) - 0xDC00);
      ++I;
    } else if (C >= 0xD800 && C <= 0xDFFF) {
      C = kReplacementChar;
    }
    // ASCII goes through as it is, without a table lookup; plot commands consist of it.
    if (C < 0x80) {
      Bytes.push_back(char(C));
      continue;
    }
    auto It = Known.find(C);
    if (It == Known.end())
      It = Known.emplace(C, Utf8ToCodePage(CodePointToUtf8(C), CodePage, TCodePageBytes::AsRead))
               .first;
    Bytes += It->second;
  }
  TMemoryStream Text(std::vector<uint8_t>(Bytes.begin(), Bytes.end()));
  FDXFConverter->SetSourceStream(Text);
  // The pointers must lead into the converter's source, since Text is gone when this method
  // returns.
  FMem = FDXFConverter->GetSource()->GetMemory();
  FPos = FMem;
  FLimit = FDXFConverter->GetLimit();
}

void TkvHPGLReader::SkipPrologue() {
  FPos = FMem;
  const std::string_view Text(reinterpret_cast<const char*>(FMem), size_t(FLimit - FMem));
  // Both marks are tested at the very start of the data, so at most one prologue is skipped.
  // Without its end mark FPos stays at the first byte.
  auto SkipBehind = [&](std::string_view AStart, std::string_view AEnd) {
    if (Text.substr(0, AStart.size()) != AStart) return;
    const size_t E = Text.find(AEnd);
    if (E != std::string_view::npos) FPos = FMem + E + AEnd.size();
  };
  SkipBehind("##HDI START", "##HDI END");
  SkipBehind("BEGMF", "ENDMF");
}

// ---- plot state ----

void TkvHPGLReader::ResetPens() {
  for (int32_t I = 0; I <= cMaxPen; ++I)
    FHPPens[I] = {DefaultPenColor(I), 0.35};
}

// Resets the plot state alone: the current page, the open sets and an open clip stay, as does the
// record of a dropped command.
void TkvHPGLReader::ResetDefaults() {
  FError = false;
  FHPGLCmd = 0;
  FLblTerm.assign(1, '\x03');
  FPenDown = false;
  FRotation = 0;
  FRelative = false;
  FScaling = false;
  FDoScaling = false;
  FPolyMode = false;
  ClearPolyBuffer();
  // 203.2 by 254 mm at 40 units to the millimetre. P2 is set to this corner, so relative character
  // sizes start from the page size.
  FPage = {8128, 10160, 0};
  FPenPos = {};
  FScale = {1, 1, 1};
  FRealP1 = {};
  FRealP2 = {FPage.X, FPage.Y, 0};
  FUserP1 = FRealP1;
  FUserP2 = FRealP2;
  FShading = 1;
  FTextHeight = 4.057f;
  FTextWidth = 0.4f;
  FIsSR = false;
  FTextRotation = 0;
  ResetPens();
  FCurPenNum = 1;
}

// ARunning collects the position in plotter units before offset and rotation, so relative moves
// add up correctly whatever the rotation. AResult is the finished point in millimetres.
void TkvHPGLReader::TransformPoint(bool ARelative, const TFPoint& APlot, TFPoint& AResult,
                                   TFPoint& ARunning) const {
  double OX = 0, OY = 0;
  if (FScaling) {
    // ARunning is expected to be multiplied by FScale already; here just the offset is added that
    // brings user P1 onto real P1. With real P1 at 0, user P1 at 100 and scale 10 the offset is
    // -1000, and user 100, arriving as 1000, lands on 0.
    OX = FRealP1.X - FUserP1.X * FScale.X;
    OY = FRealP1.Y - FUserP1.Y * FScale.Y;
  }
  if (ARelative) {
    ARunning.X = ClampCoord(ARunning.X + APlot.X);
    ARunning.Y = ClampCoord(ARunning.Y + APlot.Y);
  } else {
    ARunning.X = ClampCoord(APlot.X);
    ARunning.Y = ClampCoord(APlot.Y);
  }
  ARunning.Z = 0;
  const double X = ClampCoord(ARunning.X + OX) * 0.025, Y = ClampCoord(ARunning.Y + OY) * 0.025;
  // The pen state travels in Z, because the polygon buffer keeps points and no pen commands.
  const double Z = FPolyMode && !FPenDown ? 1 : 0;
  const double F = FFrame;
  // Turns counter-clockwise and shifts by the frame along the axis that plot Y falls on. With
  // frame 0 the point 10,20 becomes -20,10 at 90 degrees, -10,-20 at 180 and 20,-10 at 270. Other
  // angles pass unturned and without the frame.
  switch (FRotation) {
  case 0:
    AResult = {X, Y + F, Z};
    break;
  case 90:
    AResult = {F - Y, X, Z};
    break;
  case 180:
    AResult = {-X, F - Y, Z};
    break;
  case 270:
    AResult = {F + Y, -X, Z};
    break;
  default:
    AResult = {X, Y, Z};
  }
  AResult.X = ClampCoord(AResult.X);
  AResult.Y = ClampCoord(AResult.Y);
}

void TkvHPGLReader::ComputeScale(const TFPoint& P2, const TFPoint& P1, TFPoint& AScale,
                                 const TFPoint& U1, const TFPoint& U2) {
  FScale.X = 1;
  FScale.Y = 1;
  // Equal user points would divide by zero, and equal plotter points would give a scale of 0. In
  // both cases FScale keeps the 1 set above. Otherwise 8128 plotter units over 100 user units give
  // 81.28.
  if (U1.X != U2.X && U1.Y != U2.Y && P1.X != P2.X && P1.Y != P2.Y) {
    AScale.X = (P1.X - P2.X) / (U1.X - U2.X);
    AScale.Y = (P1.Y - P2.Y) / (U1.Y - U2.Y);
  }
}

void TkvHPGLReader::SelectPen(int32_t APen) {
  // Pen numbers out of range become pen 1, so FCurPenNum can index the pen and layer arrays.
  if (APen < 0 || APen > cMaxPen) APen = 1;
  if (APen != FCurPenNum) {
    FinishHatch();
    ForgetFlat();
  }
  FCurPenNum = APen;
}

TColor TkvHPGLReader::PenColor(bool AShaded) const {
  const TColor C = FHPPens[FCurPenNum].Color;
  if (!AShaded || FShading >= 1) return C;
  TColor R = 0;
  for (int32_t Shift = 0; Shift < 24; Shift += 8) {
    const int32_t Part = int32_t((C >> Shift) & 0xFF);
    // Each channel moves towards 255 as the shading falls: at 0.5 a channel of 0 becomes 127 and
    // one of 255 stays, so 0x0000FF turns into 0x7F7FFF.
    const int32_t V = 255 - int32_t(std::nearbyint((255 - Part) * double(FShading)));
    R |= TColor(std::clamp(V, 0, 255)) << Shift;
  }
  return R;
}

TkvColorCAD TkvHPGLReader::ColorOf(TColor AColor) {
  if (AColor != FLastColor) {
    RGBToColorCAD(AColor, FLastColorCAD);
    FLastColor = AColor;
  }
  return FLastColorCAD;
}

// The layer takes the pen's colour at its first use and is cached. A later colour change does not
// reach it, but entities carry a colour of their own.
TkvDXFLayer* TkvHPGLReader::PenLayer(int32_t APen) {
  APen = std::clamp(APen, 0, cMaxPen);
  if (!FLayers[APen]) {
    TkvDXFLayer* L = FDXFConverter->LayerByName("Pen " + std::to_string(APen));
    L->SetColorCAD(ColorOf(PenColor(false)));
    FDXFConverter->Loads(L);
    FLayers[APen] = L;
  }
  return FLayers[APen];
}

double TkvHPGLReader::PenLineWeight() const {
  // Rounding to hundredths of a millimetre lets MergeIntoFlat compare weights for equality.
  return std::nearbyint(FHPPens[FCurPenNum].Width * 100) / 100;
}

// ---- entities ----

void TkvHPGLReader::AnnounceEntity(TkvDXFEntity* AEntity) {
  FDXFConverter->DoCreate(AEntity);
}

void TkvHPGLReader::AddToPage(TkvEntityPtr<> AEntity) {
  if (!FLayout) NewPage();
  FLayout->AddEntity(std::move(AEntity));
}

// Inside a clip, entities go to its block. The clip's insert joins the page with the first of
// them, so a clip that received nothing leaves no insert there.
void TkvHPGLReader::PlaceEntity(TkvEntityPtr<> AEntity) {
  if (!FInsert) {
    AddToPage(std::move(AEntity));
    return;
  }
  FInsert->GetBlock()->AddEntity(std::move(AEntity));
  if (FInsertPending) {
    FInsertPending->SetColorCAD(ColorOf(PenColor(false)));
    FInsertPending->SetLayer(PenLayer(FCurPenNum));
    // The bare pointer is taken first, as the move empties FInsertPending. FInsert still points to
    // the insert, and CloseClip looks for it on FInsertPage.
    TkvDXFEntity* I = FInsertPending.get();
    AddToPage(std::move(FInsertPending));
    FInsertPage = FLayout;
    AnnounceEntity(I);
  }
}

void TkvHPGLReader::EmitEntity(TkvEntityPtr<> AEntity) {
  if (!AEntity) return;
  // The page has to exist before anything is placed. From the second page on, NewPage closes a
  // clip whose insert is no longer pending, and if PlaceEntity had to make the page, that would
  // happen in the middle of handing the insert over.
  if (!FLayout) NewPage();
  FStart = FPos;
  const bool Fill = EntityCast<TkvCADPolyPolygon>(AEntity.get()) != nullptr;
  AEntity->SetColorCAD(ColorOf(PenColor(Fill)));
  if (FLType) AEntity->SetLineType(FLType);
  AEntity->SetLineWeight(PenLineWeight());
  AEntity->SetLayer(PenLayer(FCurPenNum));
  auto* Poly = EntityCast<TkvCADBasePolyline>(AEntity.get());
  if (!EntityCast<TkvCADClipInsert>(AEntity.get())) {
    FDXFConverter->Loads(AEntity.get());
    if (EntityCast<TkvDXFArc>(AEntity.get())) {
      const TFPointList& L = Poly->GetPolyPoints();
      // The ends come from the generated points, which exist after Loads.
      if (L.GetCount() > 0) {
        FArcStart = L.GetFirst();
        FArcEnd = L.GetLast();
      }
    }
  }
  FEmpty = false;
  // In polygon mode just the points are kept; the entity itself is freed on return and never
  // reaches the page.
  if (FPolyMode) {
    TPolyItem Item;
    if (Poly) {
      const TFPointList& L = Poly->GetPolyPoints();
      Item.Kind = EntityCast<TkvDXFPolyline>(Poly) ? TPolyItem::pkPolyline : TPolyItem::pkCurve;
      Item.Points.assign(L.begin(), L.end());
    }
    FPolyBuffer.push_back(std::move(Item));
    return;
  }
  // Strokes without a line type lose their entity and join the flat set. With a line type they
  // stay entities, so that the type remains attached.
  if (Poly && !FLType && Poly->PointCount() > 0) {
    const TFPointList& L = Poly->GetPolyPoints();
    MergeIntoFlat(L.begin(), size_t(L.GetCount()), Poly->GetClosed());
    return;
  }
  if (Fill) {
    MergeIntoHatch(
        TkvEntityPtr<TkvCADPolyPolygon>(static_cast<TkvCADPolyPolygon*>(AEntity.release())));
    return;
  }
  TkvDXFEntity* E = AEntity.get();
  PlaceEntity(std::move(AEntity));
  AnnounceEntity(E);
}

void TkvHPGLReader::EmitPolyline(std::vector<TFPoint>&& APoints, bool AClosed) {
  // These cases need a real entity: EmitEntity buffers it in polygon mode or gives it the line
  // type.
  if (APoints.empty() || FPolyMode || FLType) {
    auto P = MakeEntity<TkvDXFLWPolyline>();
    for (const TFPoint& V : APoints)
      AddPolylineVertex(P.get(), V, 0);
    P->SetClosed(AClosed);
    EmitEntity(std::move(P));
    return;
  }
  // Merged straight away: the polyline's points are its vertices.
  if (!FLayout) NewPage();
  FStart = FPos;
  FEmpty = false;
  MergeIntoFlat(APoints.data(), APoints.size(), AClosed);
}

// Appends the points to the open flat set, or starts a new one if colour, layer or weight differ
// or the set would reach its point limit. FFlat does not own the set; the page or block does, so
// it must be forgotten when either is left.
void TkvHPGLReader::MergeIntoFlat(const TFPoint* APoints, size_t ACount, bool AClosed) {
  const TkvColorCAD Color = ColorOf(PenColor(false));
  const double Weight = PenLineWeight();
  TkvDXFLayer* Layer = PenLayer(FCurPenNum);
  const bool Fits = FFlat && SameColorCAD(FFlat->GetColorCAD(), Color) &&
                    int64_t(FFlat->PCount()) + int64_t(ACount) < TkvFlatPoly::cMaxPoints &&
                    (FFlat->PCount() == 0 || FFlat->GetLineWeight() == Weight) &&
                    FFlat->GetLayer() == Layer;
  if (!Fits) {
    auto F = MakeEntity<TkvFlatPoly>();
    F->SetColorCAD(Color);
    F->SetLineWeight(Weight);
    F->SetLayer(Layer);
    FDXFConverter->Loads(F.get());
    FFlat = F.get();
    PlaceEntity(std::move(F));
    AnnounceEntity(FFlat);
  }
  std::vector<TFPoint> Closed;
  std::span<const TFPoint> Points(APoints, ACount);
  // Closing repeats the first point: a square of four points is stored as five. Points then views
  // Closed, which therefore has to outlive the AddSegment call.
  if (AClosed && ACount > 0) {
    Closed.assign(APoints, APoints + ACount);
    Closed.push_back(APoints[0]);
    Points = Closed;
  }
  FFlat->AddSegment(Points, false);
}

// Collects fills in one hatch as long as it accepts them and the layer stays the same. The polygon
// is freed on return.
void TkvHPGLReader::MergeIntoHatch(TkvEntityPtr<TkvCADPolyPolygon> APolygon) {
  TkvDXFLayer* Layer = PenLayer(FCurPenNum);
  if (!FHatch || !FHatch->Accepts(APolygon.get()) || FHatch->GetLayer() != Layer) {
    FinishHatch();
    auto H = MakeEntity<TkvFlatHatch>();
    H->SetColorCAD(APolygon->GetColorCAD());
    H->SetLayer(Layer);
    FDXFConverter->Loads(H.get());
    FHatch = H.get();
    if (FInsert) {
      PlaceEntity(std::move(H));
    } else {
      if (!FLayout) NewPage();
      // An unwrapped clip may have shortened the list behind the index.
      FHatchIndex = std::clamp(FHatchIndex, 0, FLayout->GetCount());
      // Outside a clip, hatches go to the front of the page's list in their own order, ahead of
      // the strokes. Inside a clip they are appended to the block in drawing order.
      FLayout->InsertEntity(FHatchIndex, std::move(H));
      ++FHatchIndex;
    }
    AnnounceEntity(FHatch);
  }
  FHatch->Add(APolygon.get());
}

void TkvHPGLReader::FinishHatch() {
  // The hatch stays where it was placed; the next fill starts another.
  FHatch = nullptr;
}

// ---- pages and clips ----

void TkvHPGLReader::NewPage() {
  // A page without entities is used again, so repeated page commands leave no blank pages.
  if (FLayout && FEmpty) return;
  ++FLayoutNum;
  FinishHatch();
  ForgetFlat();
  // A clip whose block holds nothing yet belongs to what follows, on the new page.
  if (FLayoutNum > 1 && !FInsertPending) CloseClip();
  // FLayoutNum was raised above, so the first page asks for layout 1. A layout the document
  // already has is reused.
  TkvDXFLayout* L = FDXFConverter->GetLayout(FLayoutNum);
  if (!L) {
    const int32_t Index = FDXFConverter->AddLayout(MakeEntity<TkvDXFLayout>());
    L = FDXFConverter->GetLayout(Index);
  }
  char Name[24];
  std::snprintf(Name, sizeof(Name), "Page%.2d", FLayoutNum);
  if (const TkvDXFPlotSettings* S = PJLPlotSettings()) L->SetPlotSettings(S);
  L->SetName(Name);
  FDXFConverter->Loads(L);
  L->SetCADSpace(cs2D);
  FLayout = L;
  FEmpty = true;
  // The index counts the hatches at the front of the new page's list.
  FHatchIndex = 0;
}

// The page is merely let go; the next entity makes a new one. A page end at the end of the file
// thus adds nothing.
void TkvHPGLReader::EndPage() {
  if (FEmpty) return;
  CloseClip();
  FLayout = nullptr;
}

// Ends the clip and dissolves it when it has no effect: its block is empty, or its contents lie
// wholly inside the clip box. Contents from 10 to 50 on both axes in a box from 0 to 100 go
// straight to the page.
void TkvHPGLReader::CloseClip() {
  if (!FInsert) return;
  TkvDXFBlock* Block = FInsert->GetBlock();
  bool Unwrap = !Block || Block->GetCount() == 0;
  if (!Unwrap) {
    // Both are loaded again, because the block has grown since and the boxes compared below must
    // cover all of it.
    FDXFConverter->Loads(Block);
    FDXFConverter->Loads(FInsert);
    const TFRect B = Block->GetBox(), C = FInsert->GetClipBox();
    Unwrap = B.Left >= C.Left && B.Right <= C.Right && B.Top <= C.Top && B.Bottom >= C.Bottom;
  }
  if (Unwrap) {
    TkvEntityPtr<> Insert;
    if (FInsertPending) {
      Insert = std::move(FInsertPending);
    } else if (FInsertPage) {
      const int32_t I = FInsertPage->IndexOfEntity(FInsert);
      if (I >= 0) Insert.reset(FInsertPage->DeleteEntity(I));
    }
    // The insert goes before its block is emptied and deleted, so that it never refers to a
    // deleted block.
    Insert.reset();
    if (Block) {
      // Taking the first entity each time keeps the drawing order as they move to the end of the
      // page.
      while (Block->GetCount() > 0) {
        TkvEntityPtr<> E(Block->DeleteEntity(0));
        if (!E) break;
        if (FInsertPage) FInsertPage->AddEntity(std::move(E));
      }
      FDXFConverter->DeleteBlock(Block, true);
    }
  }
  FInsert = nullptr;
  FInsertPending.reset();
  FInsertPage = nullptr;
  // Sets begun inside the clip must not take strokes or fills that come after it.
  ForgetFlat();
  FinishHatch();
}
