/*
 * Turns the stored bytes of an embedded object into something that can be drawn. Loaded opens the
 * bytes as a compound file and loads the object from it; DrawOleToBitmap then chooses a bitmap
 * size and lets the object paint itself. Storage and object are derived from the bytes, so they
 * are dropped on release and on assignment and come back only through Loaded.
 */
#include "model/entities/Ole2Frame.h"

#include <cmath>
#include <exception>
#include <span>

#include "foundation/kvGeometryBox.h"
#include "model/kvEntitySupportPictures.h"
#include "platform/Bitmap.h"
#include "platform/CompoundFile.h"
#include "platform/DC.h"
#include "platform/OleObject.h"

KV_ENTITY_CLASS_IMPL(TkvDXFOle2Frame, TkvDXFCustomVertex)

TkvDXFOle2Frame::TkvDXFOle2Frame() = default;
TkvDXFOle2Frame::~TkvDXFOle2Frame() = default;

void TkvDXFOle2Frame::Init() {
  TkvDXFCustomVertex::Init();
  FTileModeDescriptor = 0;
  FAspect = 1;
  FOLEObjectType = 2;
}

// The object goes before the storage it was loaded from, the same order in which the destructor
// destroys the two members.
void TkvDXFOle2Frame::ReleaseOleObject() {
  FOleObject.reset();
  FStorage.reset();
}

TFRect TkvDXFOle2Frame::GetBox() const {
  TFRect R = BadFRect;
  ExpandFRect(R, FPoint);
  ExpandFRect(R, FPoint1);
  return R;
}

void TkvDXFOle2Frame::ReleaseLinks() {
  TkvDXFCustomVertex::ReleaseLinks();
  ReleaseOleObject();
}

void TkvDXFOle2Frame::Loaded(TkvDXFConverter* AConverter) {
  TkvDXFCustomVertex::Loaded(AConverter);
  // A repeated load starts clean, so empty data also removes the object of an earlier load.
  ReleaseOleObject();
  if (FBinaryData.empty()) return;
  try {
    const auto* Bytes = reinterpret_cast<const uint8_t*>(FBinaryData.data());
    FStorage = TCompoundFile::Open(std::span<const uint8_t>(Bytes, FBinaryData.size()));
    if (FStorage) FOleObject = TOleObject::Load(*FStorage);
  } catch (const std::exception&) {
    FOleObject.reset();
  }
  // Also drops a storage that opened but gave no object, so after loading the two are either both
  // present or both null.
  if (!FOleObject) ReleaseOleObject();
}

void TkvDXFOle2Frame::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFCustomVertex::AssignEntity(Source);
  auto* S = dynamic_cast<const TkvDXFOle2Frame*>(Source);
  if (!S || S == this) return;
  FAspect = S->FAspect;
  FBinaryData = S->FBinaryData;
  FOLEObjectType = S->FOLEObjectType;
  FPoint1 = S->FPoint1;
  // The old object belongs to the bytes just replaced; keeping it would draw the former content.
  ReleaseOleObject();
}

void DrawOleToBitmap(const TkvDXFOle2Frame& AFrame, const TRect& ARect, TBitmap& ABitmap,
                     double AWidth, double AHeight) {
  constexpr double cMaxPixels = 16777216;
  const TOleObject* Obj = AFrame.GetOleObject();
  ABitmap.SetPixelFormat(pf24bit);
  TSize Ext;
  int64_t W = 0, H = 0;
  if (Obj && Obj->GetExtent(AFrame.GetAspect(), Ext)) {
    // The platform's screen has 96 pixels per inch.
    const TPoint P = HimetricToPixels(Ext.cx, Ext.cy, 96);
    W = P.X;
    H = P.Y;
  }
  // The product is taken in double so that large extents cannot overflow. The limit itself is
  // excluded: an extent of 4096 by 4096 gives exactly 16777216 and falls back to ARect.
  if (W <= 0 || H <= 0 || double(W) * double(H) >= cMaxPixels) {
    W = int64_t(ARect.Right) - ARect.Left;
    H = int64_t(ARect.Bottom) - ARect.Top;
    // For AWidth 10000 and AHeight 5000 the area is 50000000, so the bitmap becomes 4096 by 2048.
    // A very thin shape can round its short side down to 0, which leaves the bitmap empty.
    if (AWidth * AHeight > cMaxPixels) {
      if (AHeight > AWidth) {
        W = int64_t(std::floor(AWidth / AHeight * 4096));
        H = 4096;
      } else {
        W = 4096;
        H = int64_t(std::floor(AHeight / AWidth * 4096));
      }
    }
  }
  // A target too large for one bitmap (or inverted) leaves it empty.
  if (W <= 0 || H <= 0 || double(W) * double(H) > cMaxPixels * 4) W = H = 0;
  ABitmap.SetSize(int32_t(W), int32_t(H));
  if (W == 0) return;
  TDC& DC = ABitmap.GetCanvas();
  // The object fills the bitmap from its origin; ARect gives only a size, not a position.
  const TRect R{0, 0, int32_t(W), int32_t(H)};
  DC.FillRect(R, TBrushSpec::Solid(OleWindowColor));
  if (Obj) Obj->Draw(DC, R, AFrame.GetAspect());
  ABitmap.FreeCanvas();
}
