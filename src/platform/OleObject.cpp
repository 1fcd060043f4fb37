#include "platform/OleObject.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "platform/Bitmap.h"
#include "platform/CompoundFile.h"
#include "platform/DC.h"
#include "platform/Metafile.h"
#include "platform/WindowsMetafile.h"

namespace {

constexpr uint32_t CF_DIB_FORMAT = 8;

// Reads little-endian words and refuses to run past the end.
struct TCursor {
  std::span<const uint8_t> Data;
  size_t Pos = 0;
  bool Ok = true;
  uint32_t U32() {
    if (!Ok || Data.size() - Pos < 4) {
      Ok = false;
      return 0;
    }
    const uint32_t V = uint32_t(Data[Pos]) | uint32_t(Data[Pos + 1]) << 8 |
                       uint32_t(Data[Pos + 2]) << 16 | uint32_t(Data[Pos + 3]) << 24;
    Pos += 4;
    return V;
  }
  void Skip(uint64_t N) {
    if (!Ok || Data.size() - Pos < N)
      Ok = false;
    else
      Pos += size_t(N);
  }
};

void PutU32(std::vector<uint8_t>& A, uint32_t V) {
  for (int I = 0; I < 4; ++I)
    A.push_back(uint8_t(V >> (8 * I)));
}

bool LooksLikeDib(std::span<const uint8_t> D) {
  if (D.size() < 40) return false;
  const uint32_t Size =
      uint32_t(D[0]) | uint32_t(D[1]) << 8 | uint32_t(D[2]) << 16 | uint32_t(D[3]) << 24;
  return Size == 40 || Size == 52 || Size == 56 || Size == 108 || Size == 124;
}

// The header of a classic metafile in memory: type 1 or 2, nine words, version 1 or 3.
bool LooksLikeWmf(std::span<const uint8_t> D) {
  if (D.size() < 18) return false;
  const uint16_t Type = uint16_t(D[0] | D[1] << 8), Words = uint16_t(D[2] | D[3] << 8),
                 Version = uint16_t(D[4] | D[5] << 8);
  return (Type == 1 || Type == 2) && Words == 9 && (Version == 0x0100 || Version == 0x0300);
}

// The picture of presentation data, recognised by its bytes; nullptr when it is neither a
// device-independent bitmap nor a metafile (enhanced or classic, whose records must set their
// window), or is damaged.
std::unique_ptr<TGraphic> DecodePicture(std::span<const uint8_t> AData) {
  try {
    if (IsEmfSignature(AData)) {
      auto M = std::make_unique<TMetafile>();
      M->SetData(std::vector<uint8_t>(AData.begin(), AData.end()));
      return M->GetEmpty() ? nullptr : std::move(M);
    }
    if (LooksLikeWmf(AData)) {
      TWmfPlaceable Box;
      if (!WmfWindowBox(AData, Box)) return nullptr;
      auto M = std::make_unique<TMetafile>();
      M->SetData(WmfToEmf(AData, Box));
      return M->GetEmpty() ? nullptr : std::move(M);
    }
    if (LooksLikeDib(AData)) {
      auto B = std::make_unique<TBitmap>();
      B->LoadFromClipboardFormat(uint16_t(CF_DIB_FORMAT),
                                 std::vector<uint8_t>(AData.begin(), AData.end()));
      return B->GetEmpty() ? nullptr : std::move(B);
    }
  } catch (const std::exception&) {
  }
  return nullptr;
}

// A presentation stream: the header, then the data. False for anything that does not parse.
bool ParsePresentation(std::span<const uint8_t> AStream, uint32_t& AAspect, TSize& AExtent,
                       std::span<const uint8_t>& AData) {
  TCursor C{AStream};
  const uint32_t Marker = C.U32();
  if (Marker == 0xFFFFFFFF || Marker == 0xFFFFFFFE)
    C.U32(); // a standard clipboard format; the data is recognised by its bytes
  else if (Marker != 0)
    C.Skip(Marker); // the name of a registered format
  const uint32_t DeviceSize = C.U32();
  if (DeviceSize < 4) return false;
  C.Skip(DeviceSize - 4);
  AAspect = C.U32();
  C.U32(); // lindex
  C.U32(); // advise flags
  C.U32(); // reserved
  const uint32_t W = C.U32(), H = C.U32(), Size = C.U32();
  if (!C.Ok || Size > C.Data.size() - C.Pos) return false;
  AExtent = W > 0 && H > 0 && W <= 0x7FFFFFFF && H <= 0x7FFFFFFF ? TSize{int32_t(W), int32_t(H)}
                                                                 : TSize{};
  AData = AStream.subspan(C.Pos, Size);
  return true;
}

} // namespace

TOleObject::~TOleObject() = default;

std::unique_ptr<TOleObject> TOleObject::Load(const TCompoundFile& AStorage) {
  std::unique_ptr<TOleObject> Obj(new TOleObject());
  std::vector<std::string> Names;
  for (const std::string& N : AStorage.GetNames())
    if (N.rfind("\x02OlePres", 0) == 0 || N == "CONTENTS") Names.push_back(N);
  std::sort(Names.begin(), Names.end()); // "\x02OlePres000" first, "CONTENTS" last
  std::vector<uint8_t> Bytes;
  for (const std::string& N : Names) {
    if (!AStorage.ReadStream(N, Bytes)) continue;
    TPresentation P;
    std::span<const uint8_t> Data;
    if (ParsePresentation(Bytes, P.Aspect, P.Extent, Data))
      P.Graphic = DecodePicture(Data);
    else if (N == "CONTENTS") {
      // A static object may hold its picture bare.
      P.Graphic = DecodePicture(Bytes);
      P.Aspect = DVASPECT_CONTENT;
      if (auto* M = dynamic_cast<TMetafile*>(P.Graphic.get()))
        P.Extent = {M->GetMMWidth(), M->GetMMHeight()};
    }
    if (P.Graphic && !Obj->Find(P.Aspect)) Obj->FPresentations.push_back(std::move(P));
  }
  if (Obj->FPresentations.empty()) return nullptr;
  return Obj;
}

const TOleObject::TPresentation* TOleObject::Find(uint32_t AAspect) const {
  for (const TPresentation& P : FPresentations)
    if (P.Aspect == AAspect) return &P;
  return nullptr;
}

bool TOleObject::GetExtent(uint32_t AAspect, TSize& AExtent) const {
  const TPresentation* P = Find(AAspect);
  if (!P || P->Extent.cx <= 0 || P->Extent.cy <= 0) return false;
  AExtent = P->Extent;
  return true;
}

const TGraphic* TOleObject::GetGraphic(uint32_t AAspect) const {
  const TPresentation* P = Find(AAspect);
  return P ? P->Graphic.get() : nullptr;
}

bool TOleObject::Draw(TDC& ADC, const TRect& ARect, uint32_t AAspect) const {
  const TPresentation* P = Find(AAspect);
  if (!P || ARect.Right <= ARect.Left || ARect.Bottom <= ARect.Top) return false;
  P->Graphic->Draw(ADC, ARect);
  return true;
}

std::vector<uint8_t> MakeOlePresentation(uint32_t AClipFormat, uint32_t AAspect,
                                         const TSize& AExtent, std::span<const uint8_t> AData) {
  std::vector<uint8_t> S;
  PutU32(S, 0xFFFFFFFF);
  PutU32(S, AClipFormat);
  PutU32(S, 4); // no target device
  PutU32(S, AAspect);
  PutU32(S, 0xFFFFFFFF); // lindex
  PutU32(S, 2);          // advise flags: cached data only
  PutU32(S, 0);
  PutU32(S, uint32_t(AExtent.cx));
  PutU32(S, uint32_t(AExtent.cy));
  PutU32(S, uint32_t(AData.size()));
  S.insert(S.end(), AData.begin(), AData.end());
  return S;
}
