/*
 * Fills viewports, wipeouts, images and OLE frames from their groups. Many values land in the
 * numbered slots of TdxfEntity, and Commit copies them to the model object under their meaning;
 * groups that repeat, or that depend on earlier ones, are handled in ReadProperty as they arrive.
 * Each Commit casts FEnt to the class it needs and stops after the inherited work when the cast
 * fails.
 */
#include "readers/cad/dxf/DXFRaster.h"

#include <cstring>

#include "model/DXFConv.h"
#include "model/DXFTableItems.h"
#include "model/Viewport.h"
#include "model/entities/ImageEnt.h"
#include "model/entities/Ole2Frame.h"
#include "platform/Text.h"
#include "readers/cad/dxf/DXFReader.h"

// ---- VIEWPORT ----

TdxfViewport::TdxfViewport() {
  // Defaults in case the file omits groups 68, 69 and 16/26/36: status 1, ID 1 and a view
  // direction along Z.
  FInts[8] = 1;
  FInts[9] = 1;
  FPoints[6] = {0, 0, 1};
}

void TdxfViewport::ReadProperty(TdxfReader& AReader) {
  TdxfEntity::ReadProperty(AReader);
  auto* V = dynamic_cast<TkvDXFViewport*>(FEnt);
  if (!V) return;
  switch (AReader.Code()) {
  case 90:
    V->SetFlags(AReader.IntValue());
    break;
  case 331:
  case 341:
    V->GetFrozenLayers().Add(int64_t(AReader.HandleValue()));
    break;
  case 340:
    V->SetClippingBoundaryHandle(AReader.HandleValue());
    break;
  case 1001:
    V->SetXDataAppName(AReader.StrValue());
    // The extended-data groups below count only under the application name ACAD; another name
    // switches them off again.
    FIsAcad = AReader.StrValue() == "ACAD";
    break;
  case 1003:
    if (FIsAcad)
      if (TkvDXFConverter* Conv = AReader.Conv())
        if (TkvDXFLayer* L = Conv->LayerByName(AReader.StrValue())) {
          // A layer without a handle has nothing to list yet, so the pair is left with the reader.
          if (L->GetHandle() != 0)
            V->GetFrozenLayers().Add(int64_t(L->GetHandle()));
          else
            AReader.FreezeLater(V, L);
        }
    break;
  case 1010:
  case 1020:
  case 1030:
    // The view target, then the view direction.
    if (FIsAcad && FCount_1010 < 6) {
      // The count, not the code, chooses the slot: values 0 to 2 fill the target in FPoints[7], 3
      // to 5 the direction in FPoints[6], and later ones are ignored.
      TFPoint& P = FPoints[FCount_1010 < 3 ? 7 : 6];
      const int32_t Axis = FCount_1010 % 3;
      (Axis == 0 ? P.X : Axis == 1 ? P.Y : P.Z) = AReader.FloatValue();
      ++FCount_1010;
    }
    break;
  case 1040:
    // Twist, model-space height, view centre.
    if (FIsAcad && FCount_1040 < 4) {
      // These are also the slots of groups 51, 45, 12 and 22, so whichever comes later in the file
      // wins.
      const double D = AReader.FloatValue();
      if (FCount_1040 == 0)
        FFloats[11] = D;
      else if (FCount_1040 == 1)
        FFloats[5] = D;
      else if (FCount_1040 == 2)
        FPoints[2].X = D;
      else
        FPoints[2].Y = D;
      ++FCount_1040;
    }
    break;
  default:
    break;
  }
}

void TdxfViewport::Commit(TdxfReader& AReader) {
  TdxfEntity::Commit(AReader);
  auto* V = dynamic_cast<TkvDXFViewport*>(FEnt);
  if (!V) return;
  V->SetPSpaceCenter(FPoints[0]);
  V->SetMSpaceCenter(FPoints[2]);
  V->SetViewDirection(FPoints[6]);
  V->SetViewTarget(FPoints[7]);
  V->SetPSpaceWidth(FFloats[0]);
  V->SetPSpaceHeight(FFloats[1]);
  V->SetFrontClipPlane(float(FFloats[3]));
  V->SetBackClipPlane(float(FFloats[4]));
  V->SetMSpaceHeight(FFloats[5]);
  V->SetViewTwistAngle(float(FFloats[11]));
  V->SetStatusField(FInts[8]);
  V->SetThisID(FInts[9]);
  V->SetHandle(FHandle);
  if (TkvDXFConverter* Conv = AReader.Conv()) Conv->AssignHandle(V);
}

// ---- WIPEOUT, IMAGE ----

void TdxfWipeout::ReadProperty(TdxfReader& AReader) {
  // The base must run first: at code 24 it has just stored Y, and X came with 14, so FPoints[4]
  // holds a whole vertex.
  TdxfEntity::ReadProperty(AReader);
  auto* W = dynamic_cast<TkvCADWipeout*>(FEnt);
  if (!W) return;
  if (AReader.Code() == 24)
    W->AddPoint(FPoints[4].X, FPoints[4].Y);
  else if (AReader.Code() == 280)
    W->SetUseClipping(AReader.IntValue() != 0);
}

void TdxfWipeout::Commit(TdxfReader& AReader) {
  TdxfEntity::Commit(AReader);
  auto* W = dynamic_cast<TkvCADWipeout*>(FEnt);
  if (!W) return;
  W->SetFlags(FInts[10]);
  W->SetClippingBoundaryType(uint8_t(FInts[11]));
  W->SetPoint(FPoints[0]);
  W->SetUVector(FPoints[1]);
  W->SetVVector(FPoints[2]);
  W->SetSize(FPoints[3]);
}

void TdxfImageEnt::ReadProperty(TdxfReader& AReader) {
  if (AReader.Code() == 340)
    FImageDef = AReader.HandleValue();
  else if (AReader.Code() != 310)
    TdxfWipeout::ReadProperty(AReader);
}

void TdxfImageEnt::Commit(TdxfReader& AReader) {
  TdxfWipeout::Commit(AReader);
  if (auto* I = dynamic_cast<TkvDXFImageEnt*>(FEnt))
    I->SetImageDef(AReader.GetHImageDefs(FImageDef));
}

// ---- OLEFRAME, OLE2FRAME ----

void TdxfOLE::ReadProperty(TdxfReader& AReader) {
  if (AReader.Code() != 310) {
    TdxfEntity::ReadProperty(AReader);
    return;
  }
  const std::string_view Hex = TrimView(AReader.RawValue());
  // Chunks go to the header until one begins with D0CF; that one and all after it are data.
  if (!FReadData && Hex.size() >= 4 && (Hex.substr(0, 4) == "D0CF" || Hex.substr(0, 4) == "d0cf"))
    FReadData = true;
  (FReadData ? FData : FHeader).append(Hex);
}

void TdxfOLE::Commit(TdxfReader& AReader) {
  TdxfEntity::Commit(AReader);
  auto* O = dynamic_cast<TkvDXFOle2Frame*>(FEnt);
  if (!O) return;
  const std::string H = HexToBytes(FHeader);
  FHeader.clear();
  // Older frames keep their corners and tile mode in the header; only what it holds is taken.
  auto Has = [&H](size_t AOffset, size_t ASize) { return AOffset + ASize <= H.size(); };
  auto Point = [&H](size_t AOffset) {
    double D[3];
    // Copied bytewise, since offset 2 is not aligned for a double.
    std::memcpy(D, H.data() + AOffset, sizeof(D));
    return TFPoint{D[0], D[1], D[2]};
  };
  // Group 70 decides the source: from 2 on the groups, below that the header.
  if (FInts[10] >= 2) {
    O->SetPoint(FPoints[0]);
    O->SetPoint1(FPoints[1]);
    O->SetOLEObjectType(uint8_t(FInts[11]));
    O->SetTileModeDescriptor(FInts[12]);
  } else {
    if (Has(2, 24)) O->SetPoint(Point(2));
    if (Has(50, 24)) O->SetPoint1(Point(50));
    if (Has(102, 4)) {
      int32_t T;
      std::memcpy(&T, H.data() + 102, 4);
      // Flips the lowest bit: 0 becomes 1 and 1 becomes 0.
      O->SetTileModeDescriptor(T ^ 1);
    }
  }
  if (Has(120, 1)) O->SetAspect(uint8_t(H[120]));
  O->SetBinaryData(HexToBytes(FData));
  FData.clear();
}
