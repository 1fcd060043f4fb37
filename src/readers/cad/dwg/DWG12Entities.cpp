// The entity records of R9 to R12 files: the common entity header, the data of each kind, the
// extended data of viewports, and the class table from record kinds to record classes.
#include <array>
#include <cmath>
#include <numbers>

#include "foundation/ExtData.h"
#include "foundation/kvColors.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFTableItems.h"
#include "model/DXFVport.h"
#include "model/Viewport.h"
#include "model/entities/Arc.h"
#include "model/entities/Attrib.h"
#include "model/entities/Circle.h"
#include "model/entities/Dimension.h"
#include "model/entities/Face3D.h"
#include "model/entities/Insert.h"
#include "model/entities/Line.h"
#include "model/entities/MInsert.h"
#include "model/entities/Point.h"
#include "model/entities/Polyline.h"
#include "model/entities/Solid.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "model/entities/Trace.h"
#include "model/entities/Vertex.h"
#include "platform/ByteCursor.h"
#include "readers/cad/dwg/DWG12Reader.h"

namespace {

constexpr double RadToDeg = 180.0 / std::numbers::pi;

// Reads three coordinates whatever the file version or the entity's flags; extrusions and viewport
// centres are stored this way.
TFPoint ReadPoint3(Tdwg11Reader& R) {
  return R.ReadPoint(true);
}

// Gives null for a null entity or one of another class. The record readers therefore read a field
// first and test the pointer only before storing it: skipping the read would shift all the fields
// that follow.
template <class T> T* As(TkvDXFEntity* E) {
  return dynamic_cast<T*>(E);
}

class Tdwg12Line : public Tdwg12Entity {
public:
  using Tdwg12Entity::Tdwg12Entity;
  int32_t GetKind() const override { return 1; }
  void ReadData(Tdwg11Reader& R) override {
    ReadEntityHeader(R);
    // Bit 4 of FFlags has two meanings. In R9 it announces an elevation in the common header and
    // the points are 2D; in later files it says that the points themselves lack a Z. Both end
    // points share the one choice.
    const bool Is3D = !R.IsR9() && (FFlags & 4) == 0;
    const TFPoint P = R.ReadPoint(Is3D);
    const TFPoint P1 = R.ReadPoint(Is3D);
    if (auto* L = As<TkvDXFLine>(FEntity)) {
      L->SetPoint(P);
      L->SetPoint1(P1);
    }
    if (FOptions & 1) FEntity->SetExtrusion(ReadPoint3(R));
  }

protected:
  // Keeps the header from taking an elevation in later versions, where the same bit only describes
  // the points and no such value is stored.
  bool ReadsElevation(Tdwg11Reader& R) const override { return R.IsR9(); }
};

class Tdwg12Point : public Tdwg12Entity {
public:
  using Tdwg12Entity::Tdwg12Entity;
  int32_t GetKind() const override { return 2; }
  void ReadData(Tdwg11Reader& R) override {
    ReadEntityHeader(R);
    // As a LINE: the files store 3D points unless bit 4 is set (R9: always 2D).
    const TFPoint P = R.ReadPoint(!R.IsR9() && (FFlags & 4) == 0);
    if (auto* X = As<TkvDXFPoint>(FEntity)) X->SetPoint(P);
    if (FOptions & 1) FEntity->SetExtrusion(ReadPoint3(R));
  }

protected:
  bool ReadsElevation(Tdwg11Reader& R) const override { return R.IsR9(); }
};

// Reads centre, radius and an optional extrusion. ReadArcData is called between the radius and the
// extrusion because an arc stores its angles there; for a circle it reads nothing.
class Tdwg12Circle : public Tdwg12Entity {
public:
  using Tdwg12Entity::Tdwg12Entity;
  int32_t GetKind() const override { return 3; }
  void ReadData(Tdwg11Reader& R) override {
    ReadEntityHeader(R);
    auto* C = As<TkvDXFCircle>(FEntity);
    const TFPoint P = R.ReadPoint(false);
    const double Radius = R.ReadDouble();
    if (C) {
      C->SetPoint(P);
      C->SetRadius(Radius);
    }
    ReadArcData(R);
    if (FOptions & 1) FEntity->SetExtrusion(ReadPoint3(R));
  }

protected:
  virtual void ReadArcData(Tdwg11Reader& R) {}
};

class Tdwg12Arc : public Tdwg12Circle {
public:
  using Tdwg12Circle::Tdwg12Circle;
  int32_t GetKind() const override { return 8; }

protected:
  void ReadArcData(Tdwg11Reader& R) override {
    // Angles are stored in radians and the entities take degrees: 1.5708 becomes about 90.
    const double Start = R.ReadDouble() * RadToDeg;
    const double End = R.ReadDouble() * RadToDeg;
    if (auto* A = As<TkvDXFArc>(FEntity)) {
      A->SetStartAngle(Start);
      A->SetEndAngle(End);
    }
  }
};

// The four corners are stored in 2D and are all read before the class test, so the extrusion after
// them is found at the right place even when the entity is of another class. Tdwg12Trace shares
// this layout and changes only the kind.
class Tdwg12Solid : public Tdwg12Entity {
public:
  using Tdwg12Entity::Tdwg12Entity;
  int32_t GetKind() const override { return 11; }
  void ReadData(Tdwg11Reader& R) override {
    ReadEntityHeader(R);
    std::array<TFPoint, 4> P;
    for (TFPoint& X : P)
      X = R.ReadPoint(false);
    if (auto* S = As<TkvDXFSolid>(FEntity)) {
      S->SetPoint(P[0]);
      S->SetPoint1(P[1]);
      S->SetPoint2(P[2]);
      S->SetPoint3(P[3]);
    }
    if (FOptions & 1) FEntity->SetExtrusion(ReadPoint3(R));
  }
};

class Tdwg12Trace : public Tdwg12Solid {
public:
  using Tdwg12Solid::Tdwg12Solid;
  int32_t GetKind() const override { return 9; }
};

class Tdwg12Face : public Tdwg12Entity {
public:
  using Tdwg12Entity::Tdwg12Entity;
  int32_t GetKind() const override { return 22; }
  void ReadData(Tdwg11Reader& R) override {
    ReadEntityHeader(R);
    std::array<TFPoint, 4> P;
    for (size_t I = 0; I < P.size(); ++I) {
      P[I].X = R.ReadDouble();
      P[I].Y = R.ReadDouble();
      // R9 has one option bit per corner: with FOptions 5, corners 0 and 2 carry a Z and the other
      // two get 0. Later versions decide for all four at once by bit 4 of FFlags.
      const bool HasZ = R.IsR9() ? (FOptions & (1u << I)) != 0 : (FFlags & 4) == 0;
      P[I].Z = HasZ ? R.ReadDouble() : 0.0;
    }
    if (auto* S = As<TkvDXF3dFace>(FEntity)) {
      S->SetPoint(P[0]);
      S->SetPoint1(P[1]);
      S->SetPoint2(P[2]);
      S->SetPoint3(P[3]);
    }
  }

protected:
  // Z belongs to the corners in each version, so bit 4 must not make the header consume an
  // elevation.
  bool ReadsElevation(Tdwg11Reader& R) const override { return false; }
};

// Point, height and string are present in each record; the rest are optional fields, each
// announced by a bit of FOptions and stored in ascending bit order. The tests must keep that
// order, since a field's position depends on which earlier ones were present.
class Tdwg12Text : public Tdwg12Entity {
public:
  using Tdwg12Entity::Tdwg12Entity;
  int32_t GetKind() const override { return 7; }
  void ReadData(Tdwg11Reader& R) override {
    ReadEntityHeader(R);
    auto* T = As<TkvDXFText>(FEntity);
    const TFPoint P = R.ReadPoint(false);
    const double Height = R.ReadDouble();
    const std::string Text = R.ReadCountedString();
    if (T) {
      T->SetPoint(P);
      T->SetHeight(Height);
      T->SetText(Text);
    }
    // A style index is read from one byte and so lies in 0..255, which leaves -1 free to mean that
    // none was stored. The standard style is referenced in that case.
    int32_t Style = -1;
    if (FOptions & 1) {
      const double V = R.ReadDouble() * RadToDeg;
      if (T) T->SetRotation(V);
    }
    if (FOptions & 2) {
      const double V = R.ReadDouble();
      if (T) T->SetScale(V);
    }
    if (FOptions & 4) {
      const double V = R.ReadDouble() * RadToDeg;
      if (T) T->SetObliqueAngle(V);
    }
    if (FOptions & 8) Style = R.ReadByte();
    if (FOptions & 0x10) {
      const uint8_t V = R.ReadByte();
      if (T) T->SetGeneration(V);
    }
    if (FOptions & 0x20) {
      const uint8_t V = R.ReadByte();
      if (T) T->SetHAlign(V);
    }
    if (FOptions & 0x40) {
      const TFPoint V = R.ReadPoint(false);
      if (T) T->SetPoint1(V);
    }
    if ((FOptions & 0x80) && !R.IsR9()) FEntity->SetExtrusion(ReadPoint3(R));
    if (FOptions & 0x100) {
      const uint8_t V = R.ReadByte();
      if (T) T->SetVAlign(V);
    }
    AddRef(R, dwg12TableStyles, Style >= 0 ? Style : R.StandardStyleIndex());
  }
};

// Has the layout of a text with extra strings and a flags byte, but its option bits differ from
// those of Tdwg12Text: rotation is bit 2 here and bit 1 there, and the extrusion is 0x100 instead
// of 0x80. Fields that are not kept are skipped by their size to stay in step with the record.
class Tdwg12Attdef : public Tdwg12Entity {
public:
  using Tdwg12Entity::Tdwg12Entity;
  int32_t GetKind() const override { return 15; }
  void ReadData(Tdwg11Reader& R) override {
    ReadEntityHeader(R);
    auto* A = As<TkvDXFAttdef>(FEntity);
    const TFPoint P = R.ReadPoint(false);
    const double Height = R.ReadDouble();
    if (A) {
      A->SetPoint(P);
      A->SetHeight(Height);
    }
    ReadTexts(R);
    const uint8_t Flags = R.ReadByte();
    if (A) A->SetFlags(Flags);
    if (FOptions & 1) R.Skip(1);
    if (FOptions & 2) {
      const double V = R.ReadDouble() * RadToDeg;
      if (A) A->SetRotation(V);
    }
    if (FOptions & 4) {
      const double V = R.ReadDouble();
      if (A) A->SetScale(V);
    }
    if (FOptions & 8) R.Skip(8);
    if (FOptions & 0x10) R.Skip(1);
    if (FOptions & 0x20) R.Skip(1);
    if (FOptions & 0x40) {
      const uint8_t V = R.ReadByte();
      if (A) A->SetHAlign(V);
    }
    if (FOptions & 0x80) {
      const TFPoint V = R.ReadPoint(false);
      if (A) A->SetPoint1(V);
    }
    if ((FOptions & 0x100) && !R.IsR9()) FEntity->SetExtrusion(ReadPoint3(R));
  }

protected:
  // The definition stores value, prompt and tag in that order. Tdwg12Attrib overrides this step
  // because its records have no prompt; everything around it is shared.
  virtual void ReadTexts(Tdwg11Reader& R) {
    const std::string Value = R.ReadCountedString();
    R.ReadCountedString(); // the prompt
    const std::string Tag = R.ReadCountedString();
    SetTexts(Value, Tag);
  }
  void SetTexts(const std::string& AValue, const std::string& ATag) {
    auto* A = As<TkvDXFAttdef>(FEntity);
    if (!A) return;
    A->SetText(AValue);
    A->SetValue(AValue);
    A->SetTag(ATag);
  }
};

class Tdwg12Attrib : public Tdwg12Attdef {
public:
  using Tdwg12Attdef::Tdwg12Attdef;
  int32_t GetKind() const override { return 16; }

protected:
  void ReadTexts(Tdwg11Reader& R) override {
    const std::string Value = R.ReadCountedString();
    const std::string Tag = R.ReadCountedString();
    SetTexts(Value, Tag);
  }
};

class Tdwg12Vertex : public Tdwg12Entity {
public:
  using Tdwg12Entity::Tdwg12Entity;
  int32_t GetKind() const override { return 20; }
  void ReadData(Tdwg11Reader& R) override {
    ReadEntityHeader(R);
    auto* V = As<TkvDXFVertex>(FEntity);
    // This bit works the other way round from the rest: when set, the record has no point.
    if (!(FOptions & 0x20)) {
      const TFPoint P = R.ReadPoint(false);
      if (V) V->SetPoint(P);
    }
    double Start = 0, End = 0;
    if (FOptions & 1) Start = R.ReadDouble();
    if (FOptions & 2) End = R.ReadDouble();
    if (FOptions & 4) {
      const double B = R.ReadDouble();
      if (V) V->SetBulge(B);
    }
    int32_t Flags = 0;
    if (FOptions & 8) Flags = R.ReadByte();
    if (V) V->SetFlags(Flags);
    // Indices follow only when the flags are exactly 128; a vertex with 192, for instance, has
    // none to read. Option bit 0x100 tells whether there are four or three, and they are numbered
    // from 1.
    if (Flags == 128) {
      const int32_t N = (FOptions & 0x100) ? 4 : 3;
      for (int32_t I = 1; I <= N; ++I) {
        const int16_t Index = R.ReadSmallInt();
        if (V) V->SetPolyFaceVertexIndex(I, Index);
      }
    }
    // The widths had to be read to get past them, but they are not applied to vertices with flags
    // of 64 or more.
    if (Flags >= 64) Start = End = 0;
    if (V) {
      V->SetStartWidth(Start);
      V->SetEndWidth(End);
    }
  }
};

class Tdwg12Viewport : public Tdwg12Entity {
public:
  using Tdwg12Entity::Tdwg12Entity;
  int32_t GetKind() const override { return 24; }
  void ReadData(Tdwg11Reader& R) override {
    ReadEntityHeader(R);
    const TFPoint C = ReadPoint3(R);
    const double W = R.ReadDouble();
    const double H = R.ReadDouble();
    const uint16_t Status = R.ReadWord();
    if (auto* V = As<TkvDXFViewport>(FEntity)) {
      V->SetPSpaceCenter(C);
      V->SetPSpaceWidth(W);
      V->SetPSpaceHeight(H);
      V->SetStatusField(Status);
    }
  }

protected:
  void ReadExtData(Tdwg11Reader& R) override;
};

// Runs from within ReadEntityHeader, before the viewport's own centre and size are read. The
// values carry no names: apart from the 1003 and 1005 groups, a value is known by its place among
// those of its type, so Ints, Doubles and Points advance even when the value is unused or the
// entity is no viewport.
void Tdwg12Viewport::ReadExtData(Tdwg11Reader& R) {
  const uint16_t N = R.ReadWord();
  TkvCADExtendedData Data;
  ReadDWG12ExtData(R.Take(N), Data);
  auto* V = As<TkvDXFViewport>(FEntity);
  int32_t Ints = 0, Doubles = 0, Points = 0;
  for (int32_t I = 0; I < Data.GetDataCount(); ++I) {
    switch (Data.GetDataType(I)) {
    case edtInt16:
      // The post-increment makes this the fifth 16-bit integer, which carries a layout number.
      if (Ints++ == 4) {
        const int32_t B = Data.GetDataInt16(I);
        const int32_t C = R.IndexOfLayout(R.GetBlock());
        // When both the stored number and the index of the current block's layout are 1, the
        // current paper count is used instead of the stored number. A negative index, for a block
        // without a layout, becomes paper 0 below.
        R.EnsureLayout(B == 1 && C == 1 ? R.GetPaperCount() : B);
        R.SetPaperIndex(std::max(C, 0));
        R.SetOwner(R.GetBlock());
      }
      break;
    case edtInt64:
      if (!V) break;
      if (Data.GetDataCode(I) == 1003)
        V->GetFrozenLayers().Add(Data.GetDataInt64(I));
      else if (Data.GetDataCode(I) == 1005)
        V->SetHandle(uint64_t(Data.GetDataInt64(I)));
      break;
    case edtDouble: {
      const double D = Data.GetDataDouble(I);
      // Counted from 0, so the fifth double (case 4) is passed over. Cases 2 and 3 are the X and Y
      // of one offset, applied in two calls.
      if (V) switch (Doubles) {
        case 0:
          V->SetViewTwistAngle(float(D * RadToDeg));
          break;
        case 1:
          V->SetMSpaceHeight(D);
          break;
        case 2:
          V->Offset({D, 0, 0});
          break;
        case 3:
          V->Offset({0, D, 0});
          break;
        case 5:
          V->SetFrontClipPlane(float(D));
          break;
        case 6:
          V->SetBackClipPlane(float(D));
          break;
        default:
          break;
        }
      ++Doubles;
      break;
    }
    case edtF3DPoint:
      if (V) {
        if (Points == 0) V->SetViewTarget(Data.GetDataPoint(I));
        if (Points == 1) V->SetViewDirection(Data.GetDataPoint(I));
      }
      ++Points;
      break;
    default:
      break;
    }
  }
}

} // namespace

// ---- inserts, dimensions, polylines (declared with the framework) ----

void Tdwg12Insert::OptionsRead(Tdwg11Reader& R) {
  if (!(FOptions & 0xF0) || As<TkvCADMInsert>(FEntity)) return;
  TkvEntityPtr<> M(NewEntity<TkvCADMInsert>());
  R.Conv()->DoCreate(M.get());
  if (FEntity) M->AssignEntity(FEntity);
  ReplaceEntity(std::move(M));
}

void Tdwg12Insert::ReadData(Tdwg11Reader& R) {
  ReadEntityHeader(R);
  ReadBlockIndex(R);
  auto* I = As<TkvDXFInsert>(FEntity);
  const TFPoint P = R.ReadPoint(false);
  if (I) I->SetPoint(P);
  // Factors that are not stored stay 1: with only bit 1 set and a value of 2, the scale is (2, 1,
  // 1). Z comes after the angle in the record, so the scale is collected here and set at the end.
  TFPoint Scale{1, 1, 1};
  if (FOptions & 1) Scale.X = R.ReadDouble();
  if (FOptions & 2) Scale.Y = R.ReadDouble();
  if (FOptions & 4) {
    const double A = R.ReadDouble() * RadToDeg;
    if (I) I->SetAngle(A);
  }
  if (FOptions & 8) Scale.Z = R.ReadDouble();
  if (FOptions & 0x100) FEntity->SetExtrusion(ReadPoint3(R));
  auto* M = As<TkvCADMInsert>(FEntity);
  if (FOptions & 0x10) {
    const uint16_t V = R.ReadWord();
    if (M) M->SetNumCols(V);
  }
  if (FOptions & 0x20) {
    const uint16_t V = R.ReadWord();
    if (M) M->SetNumRows(V);
  }
  if (FOptions & 0x40) {
    const double V = R.ReadDouble();
    if (M) M->SetColSpacing(V);
  }
  if (FOptions & 0x80) {
    const double V = R.ReadDouble();
    if (M) M->SetRowSpacing(V);
  }
  if (I) I->SetScale(Scale);
}

// Keeps the block reference, one point, the flags and the extrusion; the other measurements are
// stepped over by size.
void Tdwg12Dim::ReadData(Tdwg11Reader& R) {
  ReadEntityHeader(R);
  ReadBlockIndex(R);
  // R9 files store the points of a dimension in 2D.
  const int64_t PointSize = R.IsR9() ? 16 : 24;
  // The skipped start is a point plus 16 bytes: 32 bytes in R9 and 40 in later versions.
  R.Skip(PointSize + 16);
  auto* D = As<TkvDXFDimension>(FEntity);
  uint16_t Options = FOptions;
  if (Options & 1) {
    const TFPoint P = R.ReadPoint(false);
    if (D) D->SetPoint(P);
    // Clearing the bit in the local copy lets the flags test below succeed. With options 3, R10
    // and older go on with 2 and read a flags byte, while newer versions keep 3 and read none.
    if (R.GetVersion() <= acR10) Options &= uint16_t(~1u);
  }
  if ((Options & 3) == 2) {
    const uint8_t F = R.ReadByte();
    if (D) D->SetFlags(F);
  }
  if (Options & 4) R.ReadCountedString();
  // Each set bit stands for one stored point here and for one 8-byte value in the next loop. A
  // skipped amount that did not match would misplace the extrusion.
  for (uint16_t Bit : {0x8, 0x10, 0x20, 0x40})
    if (Options & Bit) R.Skip(PointSize);
  for (uint16_t Bit : {0x80, 0x100, 0x200, 0x400, 0x800, 0x2000})
    if (Options & Bit) R.Skip(8);
  if (Options & 0x4000) FEntity->SetExtrusion(ReadPoint3(R));
}

void Tdwg12PLine::ReadData(Tdwg11Reader& R) {
  ReadEntityHeader(R);
  auto* P = As<TkvDXFPolyline>(FEntity);
  if (FOptions & 1) {
    const uint8_t F = R.ReadByte();
    if (P) {
      P->SetFlags(F);
      // Closure is the lowest bit of the flags: 9 is closed, 8 is not.
      P->SetClosed((F & 1) != 0);
    }
  }
  if (FOptions & 2) {
    const double V = R.ReadDouble();
    if (P) P->SetStartWidth(V);
  }
  if (FOptions & 4) {
    const double V = R.ReadDouble();
    if (P) P->SetEndWidth(V);
  }
  if (FOptions & 8) FEntity->SetExtrusion(ReadPoint3(R));
  if (FOptions & 0x10) {
    const uint16_t V = R.ReadWord();
    if (P) P->SetMeshM(V);
  }
  if (FOptions & 0x20) {
    const uint16_t V = R.ReadWord();
    if (P) P->SetMeshN(V);
  }
  // This pair comes last, so it replaces mesh sizes set by the two single fields before it.
  if (FOptions & 0x40) {
    const uint16_t M = R.ReadWord();
    const uint16_t N = R.ReadWord();
    if (P) {
      P->SetMeshM(M);
      P->SetMeshN(N);
    }
  }
}

// The vertices of a polyline follow as separate records up to one of kind 17; a stopped reader
// also ends them, since no such record may come any more.
bool Tdwg12PLine::IsEndOfChildren(Tdwg11Reader& R) const {
  return FSubEntKindRead == 17 || R.IsStopped();
}

// ---- the common entity header ----

void Tdwg12Entity::ReadData(Tdwg11Reader& R) {
  ReadEntityHeader(R);
}

// Reads the part shared by the entity records: layer index, option bits, then optional fields
// announced by FFlags in a fixed order. A derived ReadData calls it first, because it sets
// FOptions and leaves the reader at the start of the entity's own data.
void Tdwg12Entity::ReadEntityHeader(Tdwg11Reader& R) {
  AddRef(R, dwg12TableLayers, R.ReadWord());
  FOptions = R.ReadWord();
  OptionsRead(R);
  // Stays 0 when no extra byte is stored, which means no extended data and a false argument for
  // ReadSpace at the end.
  uint8_t Extra = 0;
  if (FFlags & 0x40) Extra = R.ReadByte();
  if (Extra & 2) ReadExtData(R);
  if (FFlags & 1) {
    const uint8_t C = R.ReadByte();
    if (FEntity) FEntity->SetColorCAD(IndexToColorCAD(C));
  }
  if (FFlags & 2) AddRef(R, dwg12TableLTypes, R.ReadLTypeIndex());
  if ((FFlags & 4) && ReadsElevation(R)) PushElevation(R);
  if (FFlags & 8) {
    const double Thick = R.ReadDouble();
    if (auto* P = As<TkvDXFPenLine>(FEntity)) P->SetZThick(Thick);
  }
  if (FFlags & 0x20) {
    const uint8_t N = R.ReadByte();
    uint64_t H = 0;
    // Longer handles keep their low eight bytes.
    for (uint8_t B : R.Take(N))
      H = H << 8 | B;
    if (FEntity) {
      FEntity->SetHandle(H);
      R.Conv()->AssignHandle(FEntity);
    }
  }
  R.ReadSpace((Extra & 4) != 0);
}

// ---- extended data ----

void ReadDWG12ExtData(std::span<const uint8_t> ABytes, TkvCADExtendedData& AData) {
  TByteCursor C(ABytes, "DWG R12 extended data");
  auto Text = [&C](size_t ALength) {
    std::span<const uint8_t> B = C.Take(ALength);
    return std::string(reinterpret_cast<const char*>(B.data()), B.size());
  };
  while (!C.AtEnd()) {
    const uint8_t Code = C.U8();
    const int16_t Group = int16_t(1000 + Code);
    switch (Code) {
    case 0:
      AData.AddString(Group, Text(C.U8()), 1000);
      break;
    case 1:
      // A string when the second byte after the code is not 0, else a 2-byte value.
      if (C.Has(C.Position() + 1, 1) && C.Data()[C.Position() + 1] != 0) {
        const uint8_t N = C.U8();
        AData.AddString(Group, Text(N), 1000);
        C.Skip(1);
      } else
        C.Skip(2);
      break;
    case 2:
      AData.AddByte(Group, C.U8(), 1070);
      break;
    // Both are 8-byte integers; the group keeps them apart, and the viewport reader uses 1003 for
    // frozen layers and 1005 for a handle.
    case 3:
    case 5:
      AData.AddInt64(Group, C.I64LE(), 1005);
      break;
    case 4: {
      const uint8_t N = C.U8();
      AData.AddBinary(Group, N, C.Take(N).data(), 1004);
      break;
    }
    case 10:
    case 11:
    case 12:
    case 13: {
      TFPoint P;
      P.X = C.F64LE();
      P.Y = C.F64LE();
      P.Z = C.F64LE();
      AData.AddPoint(Group, P, 1010);
      break;
    }
    case 40:
    case 41:
    case 42:
      AData.AddDouble(Group, C.F64LE(), 1040);
      break;
    case 71:
      AData.AddInt(Group, C.I32LE(), 1071);
      break;
    default:
      if (Code >= 60 && Code <= 70) AData.AddInt16(Group, C.I16LE(), 1070);
      break;
    }
  }
}

// ---- the class table ----

namespace {

using TRecordMaker = std::unique_ptr<Tdwg12Object> (*)(int64_t ALength);

// Creates the model entity and gives the record ownership of it. The length is ignored but stays
// in the signature, so that all makers fit the one pointer type of the table.
template <class TRecord, class TEntity> std::unique_ptr<Tdwg12Object> MakeRecord(int64_t) {
  TkvEntityPtr<> E(NewEntity<TEntity>());
  return std::make_unique<TRecord>(std::move(E));
}

// As MakeRecord, for table entries, whose record classes also need the length of their data.
template <class TRecord, class TEntity> std::unique_ptr<Tdwg12Object> MakeEntry(int64_t ALength) {
  TkvEntityPtr<> E(NewEntity<TEntity>());
  return std::make_unique<TRecord>(std::move(E), ALength);
}

std::unique_ptr<Tdwg12Object> MakeBlock(int64_t ALength) {
  return std::make_unique<Tdwg12Block>(int32_t(ALength));
}

struct TClassRow {
  TRecordMaker Make = nullptr;
  TkvDXFEntityClass Class = nullptr;
};

// The table is indexed by kind and built once, on first use. Kinds without a Set call keep null
// members, which is how the two functions below recognize an unknown kind.
const std::array<TClassRow, dwg12KindCount>& ClassTable() {
  static const std::array<TClassRow, dwg12KindCount> Table = [] {
    std::array<TClassRow, dwg12KindCount> T{};
    auto Set = [&T](int32_t AKind, TRecordMaker AMake, TkvDXFEntityClass AClass) {
      T[size_t(AKind)] = {AMake, AClass};
    };
    Set(1, &MakeRecord<Tdwg12Line, TkvDXFLine>, &TkvDXFLine::StaticClass());
    Set(2, &MakeRecord<Tdwg12Point, TkvDXFPoint>, &TkvDXFPoint::StaticClass());
    Set(3, &MakeRecord<Tdwg12Circle, TkvDXFCircle>, &TkvDXFCircle::StaticClass());
    Set(7, &MakeRecord<Tdwg12Text, TkvDXFText>, &TkvDXFText::StaticClass());
    Set(8, &MakeRecord<Tdwg12Arc, TkvDXFArc>, &TkvDXFArc::StaticClass());
    Set(9, &MakeRecord<Tdwg12Trace, TkvDXFTrace>, &TkvDXFTrace::StaticClass());
    Set(11, &MakeRecord<Tdwg12Solid, TkvDXFSolid>, &TkvDXFSolid::StaticClass());
    Set(12, &MakeBlock, &TkvDXFBlock::StaticClass());
    // A plain insert is only the starting point: OptionsRead may exchange it for a TkvCADMInsert
    // once the option bits are read.
    Set(14, &MakeRecord<Tdwg12Insert, TkvDXFInsert>, &TkvDXFInsert::StaticClass());
    Set(15, &MakeRecord<Tdwg12Attdef, TkvDXFAttdef>, &TkvDXFAttdef::StaticClass());
    Set(16, &MakeRecord<Tdwg12Attrib, TkvDXFAttrib>, &TkvDXFAttrib::StaticClass());
    Set(19, &MakeRecord<Tdwg12PLine, TkvDXFPolyline>, &TkvDXFPolyline::StaticClass());
    Set(20, &MakeRecord<Tdwg12Vertex, TkvDXFVertex>, &TkvDXFVertex::StaticClass());
    Set(22, &MakeRecord<Tdwg12Face, TkvDXF3dFace>, &TkvDXF3dFace::StaticClass());
    Set(23, &MakeRecord<Tdwg12Dim, TkvDXFDimension>, &TkvDXFDimension::StaticClass());
    Set(24, &MakeRecord<Tdwg12Viewport, TkvDXFViewport>, &TkvDXFViewport::StaticClass());
    Set(dwg12KindBlockRecord, &MakeBlock, &TkvDXFBlockRecord::StaticClass());
    Set(dwg12KindLType, &MakeEntry<Tdwg12LType, TkvDXFLineType>, &TkvDXFLineType::StaticClass());
    Set(dwg12KindLayer, &MakeEntry<Tdwg12Layer, TkvDXFLayer>, &TkvDXFLayer::StaticClass());
    Set(dwg12KindVPort, &MakeEntry<Tdwg12VPort, TkvDXFVport>, &TkvDXFVport::StaticClass());
    Set(dwg12KindStyle, &MakeEntry<Tdwg12Style, TkvDXFStyle>, &TkvDXFStyle::StaticClass());
    return T;
  }();
  return Table;
}

} // namespace

// Never returns null: a kind outside the table, or one in a gap such as 10 when nothing is set for
// it, gives a dummy record. The range test comes first because the kind is used as an array index.
std::unique_ptr<Tdwg12Object> NewDWG12Record(int32_t AKind, int64_t ALength) {
  if (AKind >= 0 && AKind < dwg12KindCount)
    if (const TClassRow& Row = ClassTable()[size_t(AKind)]; Row.Make) return Row.Make(ALength);
  return std::make_unique<Tdwg12Dummy>();
}

// Unlike NewDWG12Record, an unknown kind gives null here, so callers must check the result.
TkvDXFEntityClass DWG12EntityClass(int32_t AKind) {
  return AKind >= 0 && AKind < dwg12KindCount ? ClassTable()[size_t(AKind)].Class : nullptr;
}
