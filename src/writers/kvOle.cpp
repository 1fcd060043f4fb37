#include "writers/kvOle.h"

#include <cstring>

#include "fonts/kvBitmap.h"
#include "model/entities/Ole2Frame.h"
#include "platform/Bitmap.h"
#include "platform/CompoundFile.h"
#include "platform/Metafile.h"
#include "platform/OleObject.h"
#include "platform/WindowsMetafile.h"

namespace {

void PutU16(uint8_t* P, uint16_t V) {
  P[0] = uint8_t(V);
  P[1] = uint8_t(V >> 8);
}
void PutU32(uint8_t* P, uint32_t V) {
  for (int I = 0; I < 4; ++I)
    P[I] = uint8_t(V >> (8 * I));
}
void PutDouble(uint8_t* P, double V) {
  uint64_t U;
  std::memcpy(&U, &V, 8);
  for (int I = 0; I < 8; ++I)
    P[I] = uint8_t(U >> (8 * I));
}
void PutPoint(uint8_t* P, double X, double Y) {
  PutDouble(P, X);
  PutDouble(P + 8, Y);
  PutDouble(P + 16, 0);
}

// The class identifiers of the static picture objects: a metafile or a bitmap.
constexpr TCompoundClassID StaticMetafileID{0x15, 0x03, 0, 0, 0, 0, 0, 0,
                                            0xC0, 0,    0, 0, 0, 0, 0, 0x46};
constexpr TCompoundClassID StaticDibID{0x16, 0x03, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};

// The "\1Ole" stream of an embedded object: version, no flags, no link.
std::vector<uint8_t> OleStream() {
  std::vector<uint8_t> S(20, 0);
  PutU32(S.data(), 0x02000001);
  return S;
}

// A device-independent bitmap of the graphic (24 bits for what is no bitmap).
std::vector<uint8_t> DibOf(const TGraphic& AGraphic) {
  TBitmap B;
  if (auto* K = dynamic_cast<const TkvBitmap*>(&AGraphic)) {
    K->AssignTo(B);
  } else if (auto* P = dynamic_cast<const TBitmap*>(&AGraphic)) {
    B.Assign(*P);
  } else {
    B.SetPixelFormat(pf24bit);
    B.SetSize(AGraphic.GetWidth(), AGraphic.GetHeight());
    B.GetCanvas().FillRect({0, 0, B.GetWidth(), B.GetHeight()}, TBrushSpec::Solid(clWhite));
    const_cast<TGraphic&>(AGraphic).Draw(B.GetCanvas(), {0, 0, B.GetWidth(), B.GetHeight()});
  }
  uint16_t Format = 0;
  std::vector<uint8_t> Data;
  B.SaveToClipboardFormat(Format, Data);
  return Data;
}

} // namespace

void FillOleFrameHeader(const TkvDXFOle2Frame& AFrame, uint32_t AFrameId,
                        TkvOleFrameHeader& AHeader) {
  AHeader.fill(0);
  uint8_t* H = AHeader.data();
  PutU16(H, 0x5580);
  const TFPoint P = AFrame.GetPoint(), Q = AFrame.GetPoint1();
  PutPoint(H + 2, P.X, P.Y);
  PutPoint(H + 26, Q.X, P.Y);
  PutPoint(H + 50, Q.X, Q.Y);
  PutPoint(H + 74, P.X, Q.Y);
  PutU32(H + 98, AFrameId);
  PutU32(H + 102, uint32_t(AFrame.GetTileModeDescriptor()) ^ 1u);
  PutU32(H + 106, 256);
  PutU32(H + 110, 2);
  PutU16(H + 114, 1);
  PutU32(H + 116, 0);
  PutU32(H + 120, AFrame.GetAspect());
  PutU32(H + 124, uint32_t(AFrame.GetBinaryData().size()));
}

void MakeStaticOleData(const TGraphic& AGraphic, uint16_t AFormat, std::string& AData) {
  AData.clear();
  std::vector<uint8_t> Picture;
  uint32_t ClipFormat = 0;
  TSize Extent{};
  const auto* Meta = dynamic_cast<const TMetafile*>(&AGraphic);
  switch (AFormat) {
  case 2:
    Picture = DibOf(AGraphic);
    ClipFormat = 8; // the bitmap handed out is stored device-independent
    break;
  case 14:
  case 3: {
    // The conversion hands metafile tiles for these formats.
    if (!Meta) return;
    std::vector<uint8_t> Emf = Meta->GetData();
    Extent = {Meta->GetMMWidth(), Meta->GetMMHeight()};
    if (AFormat == 14) {
      Picture = std::move(Emf);
      ClipFormat = 14;
    } else {
      Picture = EmfToWmf(Emf, 8, false);
      ClipFormat = 3;
    }
    break;
  }
  default:
    return;
  }
  TCompoundFileWriter W;
  W.SetClassID("", AFormat == 2 ? StaticDibID : StaticMetafileID);
  const std::vector<uint8_t> Ole = OleStream();
  W.AddStream("\x01Ole", Ole);
  const std::vector<uint8_t> Contents =
      MakeOlePresentation(ClipFormat, DVASPECT_CONTENT, Extent, Picture);
  W.AddStream("CONTENTS", Contents);
  std::vector<uint8_t> Bytes;
  if (!W.Save(Bytes)) return;
  AData.assign(Bytes.begin(), Bytes.end());
}
