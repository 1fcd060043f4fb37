// The DXF writer's records of areas and pictures: hatches and the polygons that are written as
// hatches, raster images (with their definition, as OLE frames, or as side files), wipeouts, OLE
// frames, tables and multilines.
#include <cmath>

#include "foundation/kvColors.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/AcadTable.h"
#include "model/entities/CurvePolygon.h"
#include "model/entities/Fill.h"
#include "model/entities/FlatEntity.h"
#include "model/entities/GradientPolygon.h"
#include "model/entities/Hatch.h"
#include "model/entities/HatchPatternData.h"
#include "model/entities/ImageEnt.h"
#include "model/entities/MLine.h"
#include "model/entities/Ole2Frame.h"
#include "model/entities/PolyPolygon.h"
#include "model/entities/TextStyle.h"
#include "model/kv2DCurve.h"
#include "model/kvEntitySupportObjects.h"
#include "platform/ScopeExit.h"
#include "platform/Text.h"
#include "writers/CADtoDXF.h"
#include "writers/kvOle.h"

namespace {

// Packs the colour as 0xRRGGBB for the 421 groups of a gradient: red 255, green 128, blue 0 gives
// 0xFF8000, or 16744448. Each byte is widened to unsigned before its shift.
int32_t RGBOf(const TkvColorCAD& AColor) {
  uint8_t R = 0, G = 0, B = 0;
  ColorToRGBBytes(ColorCADToColor(AColor), R, G, B);
  return int32_t(uint32_t(R) << 16 | uint32_t(G) << 8 | B);
}

// Puts the entity's colour back when the scope ends.
class TColorScope {
public:
  // FSaved is filled in the initialiser list, so the old colour is read before the body replaces
  // it. The entity is borrowed and has to outlive the scope, because the destructor writes to it.
  TColorScope(TkvDXFEntity* AEntity, const TkvColorCAD& ATemporary)
      : FEntity(AEntity), FSaved(AEntity->GetColorCAD()) {
    AEntity->SetColorCAD(ATemporary);
  }
  ~TColorScope() { FEntity->SetColorCAD(FSaved); }
  // A copy would put the colour back a second time, at the end of another scope.
  TColorScope(const TColorScope&) = delete;
  TColorScope& operator=(const TColorScope&) = delete;

private:
  TkvDXFEntity* FEntity;
  TkvColorCAD FSaved;
};

TkvColorCAD IndexColorCAD(uint32_t AIndex) {
  TkvColorCAD C;
  MakeColorCAD(acIndexColor, AIndex, C);
  return C;
}

} // namespace

// ---- images ----

bool TkvCADtoDXF::WriteImageChoice(TkvDXFEntity* AEntity) {
  auto* I = EntityCast<TkvDXFImageEnt>(AEntity);
  if (!I) return false;
  // The stamp is made for each of the three export modes, before the mode is read.
  StampImageExportInfo(I);
  switch (GetImageExportMode(I)) {
  case 0:
    return WriteImage(I);
  case 1:
    // The callback sends the frame to WriteOleFrame, which also raises FContentOleByImage for the
    // later OBJECTS section.
    return ExportImageAsOle(I, nullptr, false, [this](TkvDXFOle2Frame* F, TkvDWGExportDataClass*) {
      return WriteOleFrame(F);
    });
  default:
    // The picture goes to its own file and the callback comes back to WriteImage for the entity's
    // record. The handle is an argument, so it is drawn from the sequence whether or not the
    // export succeeds.
    return ExportImageToFile(
        I, nullptr, [this](TkvDXFEntity* E, PkvDirectExportData) { return WriteImage(E); },
        GetNextHandle());
  }
}

bool TkvCADtoDXF::WriteImage(TkvDXFEntity* AEntity) {
  auto* W = EntityCast<TkvCADWipeout>(AEntity);
  if (!W) return false;
  auto* I = EntityCast<TkvDXFImageEnt>(W);
  {
    // A picture in a side file shows its own colours; the frame is drawn in colour 7.
    std::unique_ptr<TColorScope> Color;
    // The inner block ends right after WriteCommon, so colour 7 reaches the common groups and the
    // entity has its own colour again before the geometry is written.
    if (I && I->GetImageDefExport()) Color = std::make_unique<TColorScope>(I, IndexColorCAD(7));
    WriteCommon(W);
  }
  WritePoint(10, W->GetPoint());
  TFPoint U = W->GetUVector(), V = W->GetVVector(), Size = W->GetSize();
  // For an image the three values just read are handed over to be adjusted; this must happen
  // before groups 11, 12 and 13 are written from them.
  if (I) GetImageVectors(I, U, V, Size);
  WritePoint(11, U);
  WritePoint(12, V);
  Write2DPoint(13, Size);
  // A definition handle of 0 means there is none, and the reference is then written as the plain
  // text "0".
  if (const uint64_t Def = GetImageDefHandle(W))
    WriteHandle(340, Def);
  else
    WriteStr(340, "0");
  WriteInt(70, W->GetFlags());
  WriteInt(280, W->GetUseClipping() ? 1 : 0);
  WriteInt(281, 50);
  WriteInt(282, 50);
  WriteInt(283, 0);
  WriteStr(360, "0");
  // Boundary type 0 leaves out the whole clipping part: type, count and points.
  if (W->GetClippingBoundaryType() != 0) {
    WriteInt(71, W->GetClippingBoundaryType());
    // The count precedes the points, so it has to agree with the 14 groups below, the closing one
    // included: four clip points and a closing point make 5.
    WriteInt(91, GetWipeoutPointCount(W));
    for (int32_t K = 0, N = W->GetClipPointsCount(); K < N; ++K) {
      const TF2DPoint P = W->GetClipPoint(K);
      Write2DPoint(14, {P.X, P.Y, 0});
    }
    // An open outline is closed by writing its first point once more.
    if (NeedsClosingPoint(W)) {
      const TF2DPoint P = W->GetClipPoint(0);
      Write2DPoint(14, {P.X, P.Y, 0});
    }
  }
  return true;
}

bool TkvCADtoDXF::WriteOleFrame(TkvDXFOle2Frame* AFrame) {
  if (!AFrame) return false;
  // ExportObjects reads this flag to decide on the OLEFRAME variable, so frames have to be written
  // before the OBJECTS section.
  FContentOleByImage = true;
  WriteCommon(AFrame);
  WriteInt(70, 2);
  const TFPoint P = AFrame->GetPoint(), Q = AFrame->GetPoint1();
  WritePoint(10, {P.X, P.Y, 0});
  WritePoint(11, {Q.X, Q.Y, 0});
  WriteInt(71, AFrame->GetOLEObjectType());
  WriteInt(72, 1);
  const std::string& Data = AFrame->GetBinaryData();
  // The announced length is the 128 bytes of the header plus the data: 1000 bytes of data give
  // 1128. A change to the header's size must be made here too.
  WriteInt(90, int32_t(Data.size() + 128));
  TkvOleFrameHeader Header;
  // The counter is raised before use, so each frame of this writer gets a number of its own.
  FillOleFrameHeader(*AFrame, ++FOleFrameId, Header);
  // The header goes first and in chunks of its own; the data follows in new chunks, or not at all
  // when it is empty.
  WriteBinaryChunks(std::string_view(reinterpret_cast<const char*>(Header.data()), Header.size()));
  if (!Data.empty()) WriteBinaryChunks(Data);
  WriteStr(1, "OLE");
  return true;
}

// ---- hatches ----

bool TkvCADtoDXF::WriteHatch(TkvDXFEntity* AEntity, int32_t AKind) {
  // A fill has no hatch record here. It is turned into a temporary image, owned by this branch,
  // which takes the same choice of modes as other images. A failed conversion returns false with
  // nothing written by this method.
  if (auto* F = EntityCast<TkvCADFill>(AEntity)) {
    TkvEntityPtr<TkvDXFImageEnt> Image = F->ConvertToImageEnt(GetConverter());
    return Image && WriteImageChoice(Image.get());
  }
  auto* P = EntityCast<TkvCADPolyPolygon>(AEntity);
  if (!P) return false;
  // These are three views of the same polygon, null where it is not of that type. Curves selects
  // the form of the boundaries, Hatch supplies the pattern and Gradient the colours.
  auto* Curves = EntityCast<TkvCADCurvePolygon>(P);
  auto* Gradient = EntityCast<TkvCADGradientPolygon>(P);
  auto* Hatch = EntityCast<TkvCADHatch>(P);
  const bool MPolygon = AKind == ceMPolygon;
  const bool HasGradient = IsGradientFill(P);
  {
    std::unique_ptr<TColorScope> Color;
    // The gradient groups at the end are written from R2004 on. For older versions the first
    // gradient colour stands in as the entity's colour, for the common groups alone.
    if (GetVersion() < acR2004 && HasGradient && Gradient)
      Color = std::make_unique<TColorScope>(P, Gradient->GetGradientColorCAD(0));
    WriteCommon(P);
  }
  // A polygon without curves lies in the XY plane: elevation zero and the Z axis as its normal.
  if (Curves) {
    WritePoint(10, Curves->GetElevation());
    WritePoint(210, Curves->GetExtrusion());
  } else {
    WritePoint(10, {0, 0, 0});
    WritePoint(210, {0, 0, 1});
  }
  WriteStr(2, P->GetHatchName());
  const bool Solid = P->GetSolidFill();
  // The solid flag sits in group 71 for an MPolygon and in group 70 for a hatch, where 71 is the
  // associativity flag, written as 0.
  if (MPolygon) {
    WriteInt(71, Solid ? 1 : 0);
  } else {
    WriteInt(70, Solid ? 1 : 0);
    WriteInt(71, 0);
  }
  bool Derived = false;
  if (Curves) {
    const int32_t Paths = Curves->GetBoundaryDataCount();
    WriteInt(91, Paths);
    for (int32_t K = 0; K < Paths; ++K) {
      const Tkv2DBoundaryList* Path = Curves->GetBoundaryData(K);
      // A null path still counts in group 91, so it is written as an edge path with flags 0 and no
      // edges rather than skipped.
      const int32_t Flags = Path ? Path->GetBoundaryType() : 0;
      WriteInt(92, Flags);
      // Bit 4 marks a derived boundary. One such path is enough to bring in group 47 after the
      // boundaries.
      if (Flags & 4) Derived = true;
      // For a path with bit 2, the polyline, the first item alone is used. If the path is empty or
      // that item is of another type, Poly stays null and the path gets zero vertices.
      const Tkv2DPolyline* Poly = Path && (Flags & 2) && Path->GetCount() > 0
                                      ? dynamic_cast<const Tkv2DPolyline*>(Path->GetItem(0))
                                      : nullptr;
      if (Flags & 2) {
        const bool Bulges = Poly && Poly->HasBulge();
        // The two kinds order these groups differently: an MPolygon has 73 before 72 and is
        // written as closed, while a hatch has 72 first and takes 73 from the polyline.
        if (MPolygon) {
          WriteInt(73, 1);
          WriteInt(72, Bulges ? 1 : 0);
        } else {
          WriteInt(72, Bulges ? 1 : 0);
          WriteInt(73, Poly && Poly->GetClosed() ? 1 : 0);
        }
        const int32_t N = Poly ? Poly->GetVertexCount() : 0;
        WriteInt(93, N);
        for (int32_t V = 0; V < N; ++V) {
          const TF2DPoint Q = Poly->GetVertex(V);
          Write2DPoint(10, {Q.X, Q.Y, 0});
          // A bulge belongs to the vertex just before it. Once 72 has announced bulges, each
          // vertex writes one, zero or not.
          if (Bulges) WriteFloat(42, Poly->GetBulge(V));
        }
        // Group 97 counts the source objects of a path; none are written. An MPolygon leaves the
        // group out for its polyline paths.
        if (!MPolygon) WriteInt(97, 0);
        continue;
      }
      const int32_t Edges = Path ? Path->GetCount() : 0;
      WriteInt(93, Edges);
      for (int32_t E = 0; E < Edges; ++E) {
        const Tkv2DCurve* C = Path->GetItem(E);
        // Group 72 names the edge type: 1 line, 2 arc, 3 ellipse, 4 spline. A curve that matches
        // none of the casts is written as the straight line between its end points.
        if (auto* Sp = dynamic_cast<const Tkv2DSpline*>(C)) {
          WriteInt(72, 4);
          WriteInt(94, Sp->GetDegree());
          // The spline is declared neither rational nor periodic, so no weights follow the control
          // points.
          WriteInt(73, 0);
          WriteInt(74, 0);
          // Both counts come before the values, then the knots in a run and the control points in
          // a run.
          WriteInt(95, Sp->GetKnotCount());
          WriteInt(96, Sp->GetControlCount());
          for (int32_t I = 0; I < Sp->GetKnotCount(); ++I)
            WriteFloat(40, Sp->GetKnot(I));
          for (int32_t I = 0; I < Sp->GetControlCount(); ++I) {
            const TF2DPoint Q = Sp->GetControl(I);
            Write2DPoint(10, {Q.X, Q.Y, 0});
          }
        } else if (auto* El = dynamic_cast<const Tkv2DEllipse*>(C)) {
          WriteInt(72, 3);
          const TF2DPoint Ce = El->GetCenterPoint(), M = El->GetMajorPoint();
          Write2DPoint(10, {Ce.X, Ce.Y, 0});
          Write2DPoint(11, {M.X, M.Y, 0});
          WriteFloat(40, El->GetRadius());
          WriteFloat(50, El->GetStartParam());
          WriteFloat(51, El->GetEndParam());
          WriteInt(73, El->GetCounterClockWise() ? 1 : 0);
        } else if (auto* A = dynamic_cast<const Tkv2DArc*>(C)) {
          WriteInt(72, 2);
          const TF2DPoint Ce = A->GetCenterPoint();
          Write2DPoint(10, {Ce.X, Ce.Y, 0});
          WriteFloat(40, A->GetRadius());
          WriteFloat(50, A->GetStartParam());
          WriteFloat(51, A->GetEndParam());
          WriteInt(73, A->GetCounterClockWise() ? 1 : 0);
        } else if (C) {
          WriteInt(72, 1);
          const TF2DPoint S = C->GetStartPoint(), T = C->GetEndPoint();
          Write2DPoint(10, {S.X, S.Y, 0});
          Write2DPoint(11, {T.X, T.Y, 0});
        }
      }
      WriteInt(97, 0);
    }
    if (!MPolygon) WriteInt(75, 0);
    const TkvCADHatchPatternData* Pattern = Hatch ? Hatch->GetPatternData() : nullptr;
    // With a solid fill, or with no pattern lines to write, the pattern type is enough; angle,
    // scale and line definitions are left out.
    if (Solid || !Pattern || Pattern->GetPatterns().empty()) {
      WriteInt(76, 1);
    } else {
      // The name is compared without regard to case. "USER" gives type 0, user-defined, and other
      // names give 1, predefined.
      WriteInt(76, Utf8UpperCase(P->GetHatchName()) == "USER" ? 0 : 1);
      WriteFloat(52, Pattern->GetAngle());
      WriteFloat(41, Pattern->GetScale());
      WriteInt(77, 0);
      WriteInt(78, int32_t(Pattern->GetPatterns().size()));
      for (const auto& L : Pattern->GetPatterns()) {
        WriteFloat(53, L->LineAngle);
        WriteFloat(43, L->BaseP.X);
        WriteFloat(44, L->BaseP.Y);
        WriteFloat(45, L->Offset.X);
        WriteFloat(46, L->Offset.Y);
        // A continuous line states zero dashes and has no 49 groups. A dashed one gives its count
        // first: lengths 0.5 and -0.25 make 79 = 2 and two 49 groups.
        if (!L->IsDash) {
          WriteInt(79, 0);
          continue;
        }
        WriteInt(79, int32_t(L->Lines.size()));
        for (double D : L->Lines)
          WriteFloat(49, D);
      }
    }
  } else {
    int32_t Count = 0;
    // Group 91 comes before the paths, so the usable boundaries are counted in a pass of their
    // own. The loop below must skip by the same test, or the count will not match.
    for (const auto& B : P->GetBoundaries())
      Count += B && B->GetCount() > 0;
    WriteInt(91, Count);
    for (const auto& B : P->GetBoundaries()) {
      if (!B || B->GetCount() == 0) continue;
      const int32_t N = B->GetCount();
      WriteInt(92, 1);
      WriteInt(93, N);
      for (int32_t I = 0; I < N; ++I) {
        // The remainder closes the outline: with four points, edge 3 runs from point 3 to point 0.
        const TF2DPoint S = B->GetItem(I), T = B->GetItem((I + 1) % N);
        WriteInt(72, 1);
        Write2DPoint(10, {S.X, S.Y, 0});
        Write2DPoint(11, {T.X, T.Y, 0});
      }
      WriteInt(97, 0);
    }
    WriteInt(75, 0);
    WriteInt(76, 1);
  }
  if (MPolygon) {
    const TkvColorCAD Fill = Curves->GetFillColor();
    // An index colour is used as it stands; another kind is first converted to an index.
    const int32_t Index =
        Fill.Active == acIndexColor ? int32_t(Fill.Color) : ColorCADToIndexEx(Fill, false);
    // The fill colour has group 63 from R2004 on and group 94 before.
    WriteInt(GetVersion() >= acR2004 ? 63 : 94, Index);
    Write2DPoint(11, Curves->GetOffset());
    WriteInt(99, 0);
  } else {
    // The pixel size is written when a path carried the derived bit. Group 98 then states that
    // there are no seed points.
    if (Derived) WriteFloat(47, 1e-06);
    WriteInt(98, 0);
  }
  if (GetVersion() >= acR2004 && (MPolygon || HasGradient) && Gradient) {
    WriteInt(450, MPolygon ? 0 : 1);
    WriteInt(451, 0);
    // The angle is kept in degrees and written in radians: 45 becomes about 0.785.
    WriteFloat(460, Gradient->GetGradientAngle() * 3.14159265358979323846 / 180);
    WriteFloat(461, Gradient->GetGradientUseCenter() ? 0 : 1);
    WriteInt(452, 1);
    WriteFloat(462, 1.0);
    // Two colours follow, each as a position and its RGB value. The first stands at 0 and the
    // second at 1, so the pairs must keep this order.
    WriteInt(453, 2);
    WriteFloat(463, 0.0);
    WriteInt(421, RGBOf(Gradient->GetGradientColorCAD(0)));
    WriteFloat(463, 1.0);
    WriteInt(421, RGBOf(Gradient->GetGradientColorCAD(1)));
    WriteStr(470, Gradient->GetGradientName());
  }
  return true;
}

// The count list is read in groups: the number of paths, the point count of each path, then one
// closing item. Each group becomes a solid HATCH of its own. Counts 2, 4, 3 and a closing item
// give one hatch with two paths, on points 0 to 3 and 4 to 6.
bool TkvCADtoDXF::WriteFlatHatch(TkvDXFEntity* AEntity) {
  auto* F = EntityCast<TkvFlatEntity>(AEntity);
  if (!F) return false;
  const TkvIntegerList& Counts = F->GetCounts();
  int32_t At = 0, Point = 0;
  bool Any = false;
  while (At < Counts.GetCount()) {
    const int32_t Paths = Counts.GetItem(At++);
    // A path count of zero or less, or a group that runs past the end of the list, stops the
    // reading. Hatches written before it stay and still make the result true.
    if (Paths <= 0 || At + Paths > Counts.GetCount()) break;
    WriteCommonAs(F, "HATCH", "Hatch");
    WritePoint(10, {0, 0, 0});
    WritePoint(210, {0, 0, 1});
    WriteStr(2, "SOLID");
    WriteInt(70, 1);
    WriteInt(71, 0);
    WriteInt(91, Paths);
    for (int32_t K = 0; K < Paths; ++K) {
      const int32_t M = Counts.GetItem(At++);
      WriteInt(92, 1);
      // A negative count is written as an empty path and does not move Point.
      WriteInt(93, std::max(M, 0));
      for (int32_t I = 0; I < M; ++I) {
        const TFPoint S = F->GetXY(Point + I), T = F->GetXY(Point + (I + 1) % M);
        WriteInt(72, 1);
        Write2DPoint(10, S);
        Write2DPoint(11, T);
      }
      // Point is not reset between groups: the points of all groups lie in one run.
      Point += std::max(M, 0);
      WriteInt(97, 0);
    }
    WriteInt(75, 0);
    WriteInt(76, 1);
    WriteInt(98, 0);
    Any = true;
    ++At; // the item that closes the group
  }
  return Any;
}

// ---- tables and multilines ----

bool TkvCADtoDXF::WriteTable(TkvDXFEntity* AEntity) {
  auto* T = EntityCast<TkvDXFAcadTable>(AEntity);
  if (!T) return false;
  TkvDXFAcadTableStyle* Style = T->GetStyle();
  // Before R13 a table is the reference of its block that it is drawn as.
  if (!Style || GetVersion() < acR13) return WriteInsert(T);
  TkvDXFBlock* B = T->GetBlock();
  WriteCommonAs(T, "ACAD_TABLE", "BlockReference");
  if (const TkvDXFLineType* L = T->GetLineType()) WriteStr(6, CorrectName(L->GetName()));
  if (T->HasAttribs()) WriteInt(66, 1);
  WriteStr(2, Utf8UpperCase(BlockNameOf(B)));
  WritePoint(10, T->GetPoint());
  const TFPoint S = T->GetScale();
  // Scale is written when one of the axes differs from 1, and then for the three axes together.
  if (S.X != 1 || S.Y != 1 || S.Z != 1) {
    WriteFloat(41, S.X);
    WriteFloat(42, S.Y);
    WriteFloat(43, S.Z);
  }
  if (T->GetAngle() != 0) WriteFloat(50, T->GetAngle());
  WriteSubclass("Table");
  WriteHandle(342, HandleOf(Style));
  // Without a block, or with a block that has no handle, the reference 343 is left out.
  if (B)
    if (const uint64_t R = HandleOf(B)) WriteHandle(343, R);
  WriteInt(90, T->GetFlags());
  WriteInt(91, T->GetNumRows());
  WriteInt(92, T->GetNumCols());
  for (int32_t R = 0; R < T->GetNumRows(); ++R)
    WriteFloat(141, T->GetRowHeight(R));
  for (int32_t C = 0; C < T->GetNumCols(); ++C)
    WriteFloat(142, T->GetColWidth(C));
  for (int32_t R = 0; R < T->GetNumRows(); ++R)
    for (int32_t C = 0; C < T->GetNumCols(); ++C) {
      // Cells are written row by row, although GetCell takes the column first.
      TkvAcadTableCell* Cell = T->GetCell(C, R);
      const bool Text = Cell->GetIsTextType();
      WriteInt(171, Text ? 1 : 2);
      WriteInt(172, Cell->GetFlags());
      WriteInt(173, Cell->GetMergedValue());
      WriteInt(174, Cell->GetAutoFit() ? 1 : 0);
      WriteInt(175, Cell->GetMergedWidth());
      WriteInt(176, Cell->GetMergedHeight());
      WriteInt(177, Cell->GetOverrideFlag());
      WriteInt(178, Cell->GetVirtualEgdeFlag() ? 1 : 0);
      WriteFloat(145, Cell->GetRotation());
      if (Text) WriteStr(1, Cell->GetText());
      if (const TkvDXFStyle* TS = Cell->GetTextStyle()) WriteStr(7, CorrectName(TS->GetName()));
      const TkvAcadTableCellStyle& Own = Cell->GetCellProps();
      // Text height, alignment and colours are written where the cell sets its own, so that the
      // other values stay with the table style.
      if ((Cell->GetOverrideFlag() & 0x20) != 0) WriteFloat(140, Cell->GetTextHeight());
      if (Own.HasInitProp(cpAlignment)) WriteInt(170, Cell->GetCellAlignment());
      if (Own.HasInitProp(cpTextColor)) WriteInt(64, ColorCADToIndex(Cell->GetTextColor()));
      if (Cell->GetBkColorOn()) WriteInt(63, ColorCADToIndex(Cell->GetFillColor()));
      // Each pair is a border number and its bit in the cell flags. Bit 4 belongs to border 2,
      // which writes groups 276, 286 and 66. A border whose bit is clear writes nothing.
      static const int32_t Borders[4][2] = {{5, 1}, {1, 2}, {2, 4}, {4, 8}};
      for (const auto& [Border, Bit] : Borders) {
        if ((Cell->GetFlags() & Bit) == 0) continue;
        WriteInt(274 + Border, ConvertLineWeight(Cell->GetBorderLineWeight(Border)));
        WriteInt(284 + Border, Cell->GetBorderVisible(Border) ? 1 : 0);
        WriteInt(64 + Border, ColorCADToIndex(Cell->GetBorderColor(Border)));
      }
    }
  return true;
}

// The heading is written here by hand instead of through WriteCommon: handle, paper space mark and
// layer.
bool TkvCADtoDXF::WriteMLine(TkvDXFEntity* AEntity) {
  auto* M = EntityCast<TkvCADMLine>(AEntity);
  if (!M) return false;
  WriteStr(0, "MLINE");
  WriteEntityHandle(M, 5, 0);
  WriteSubclass("Entity");
  if (FPaperMode) WriteInt(67, 1);
  WriteStr(8, LayerNameOf(M));
  WriteSubclass("Mline");
  // Without a style the line refers to STANDARD, the name that ExportObjects gives its default
  // style.
  if (TkvMLineStyle* S = M->GetStyle()) {
    WriteStr(2, Utf8UpperCase(S->GetName()));
    WriteHandle(340, HandleOf(S));
  } else {
    WriteStr(2, "STANDARD");
    WriteStr(340, "0");
  }
  WriteFloat(40, M->GetScaleFactor());
  WriteInt(70, M->GetJustify());
  WritePoint(10, M->GetStartPoint());
  WritePoint(210, M->GetExtrusion());
  WriteInt(71, M->GetFlags());
  const int32_t N = M->ItemsCount();
  // The element count is taken from the first vertex and is 0 when there are no vertices. It
  // stands for the whole multiline, so the vertices are expected to agree on it.
  const TkvMVertex* First = N > 0 ? M->GetItem(0) : nullptr;
  WriteInt(73, First ? First->ParamsCount() : 0);
  WriteInt(72, N);
  for (int32_t I = 0; I < N; ++I) {
    const TkvMVertex* V = M->GetItem(I);
    WritePoint(11, V->GetPoint());
    WritePoint(12, V->GetDirection());
    WritePoint(13, V->GetMiter());
    for (int32_t L = 0; L < V->ParamsCount(); ++L) {
      // Each element gives its number of parameters and then the parameters; the 75 after them
      // states that no area fill parameters follow.
      WriteInt(74, V->GetPCount(L));
      for (int32_t K = 0; K < V->GetPCount(L); ++K)
        WriteFloat(41, V->GetParam(L, K));
      WriteInt(75, 0);
    }
  }
  return true;
}
