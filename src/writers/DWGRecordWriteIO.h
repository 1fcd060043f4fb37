#pragma once
// The write policy of the record descriptions (formats/dwg): every field to one bit stream, texts
// in the drawing's code page (with ANullTerminated a non-empty one gets a counted 0 byte), handles
// with the code the description gives.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "formats/dwg/DWGHeaderExtras.h"
#include "formats/dwg/kvDWGBits.h"
#include "formats/dwg/kvDWGHelpers.h"
#include "foundation/kvColors.h"
#include "foundation/kvConstsRecords.h"
#include "foundation/kvLineWeights.h"
#include "foundation/kvRecords.h"

class TkvDWGRecordWriteIO {
public:
  TkvDWGRecordWriteIO(TkvDWGBits& ABits, uint32_t ACodePage, TkvDWGVersion AVersion = acR2000,
                      bool ANullTerminated = false)
      : FBits(ABits), FCodePage(ACodePage), FVersion(AVersion), FNullTerminated(ANullTerminated) {}

  bool From(TkvDWGVersion AVersion) const { return FVersion >= AVersion; }
  bool Until(TkvDWGVersion AVersion) const { return FVersion <= AVersion; }

  template <class V> void B(std::string_view, int16_t, const V& AValue) {
    FBits.WriteBit(AValue != V());
  }
  template <class V> void RC(std::string_view, int16_t, const V& AValue) {
    FBits.WriteRC(uint8_t(AValue));
  }
  template <class V> void BS(std::string_view, int16_t, const V& AValue) {
    FBits.WriteBS(uint16_t(AValue));
  }
  template <class V> void BL(std::string_view, int16_t, const V& AValue) {
    FBits.WriteBL(uint32_t(AValue));
  }
  // A 3-bit byte count, then the bytes, the lowest first.
  void BLL(std::string_view, int16_t, uint64_t AValue) {
    uint8_t Count = 0;
    for (uint64_t V = AValue; V != 0; V >>= 8)
      ++Count;
    FBits.Write3Bits(Count);
    for (uint8_t I = 0; I < Count; ++I)
      FBits.WriteRC(uint8_t(AValue >> (8 * I)));
  }
  void BD(std::string_view, int16_t, double AValue) { FBits.WriteBD(AValue); }
  void RD2(std::string_view, int16_t, const TFPoint& AValue) { FBits.Write2RD(AValue); }
  void BD3(std::string_view, int16_t, const TFPoint& AValue) { FBits.Write3BD(AValue); }
  void RD(std::string_view, int16_t, double AValue) { FBits.WriteRD(AValue); }
  void DD(std::string_view, int16_t, double AValue, double ADefault) {
    FBits.WriteDD(AValue, ADefault);
  }
  void DD3(std::string_view, int16_t, const TFPoint& AValue, const TFPoint& ADefault) {
    FBits.Write3DD(AValue, ADefault);
  }
  void BT(std::string_view, int16_t, double AValue) {
    if (From(acR2000))
      FBits.WriteBT(AValue);
    else
      FBits.WriteBD(AValue);
  }
  void BE(std::string_view, int16_t, const TFPoint& AValue) {
    if (From(acR2000))
      FBits.WriteBE(AValue);
    else
      FBits.Write3BD(AValue);
  }
  void T(std::string_view, int16_t, const std::string& AValue) {
    FBits.WriteTV(AValue, FCodePage, FNullTerminated);
  }
  void CMC(std::string_view, int16_t, const TkvColorCAD& AValue) { FBits.WriteCMC(AValue); }
  void H(std::string_view, int16_t, uint64_t AValue, uint8_t ACode) {
    FBits.WriteHandle(AValue, ACode);
  }
  void Seed(std::string_view, int16_t, const TkvDWGHandle& AValue) { FBits.WriteHandle(AValue); }
  void LW(std::string_view, int16_t, double AValue) {
    FBits.WriteBS(uint16_t(MMToLineWeight(AValue)));
  }
  void LWFlags(std::string_view, int16_t, double AWeight, int32_t AFlags) {
    FBits.WriteBL(uint32_t(AFlags & ~0x1F) | uint32_t(LineWeightToDWGIndex(AWeight) & 0x1F));
  }
  void Julian(std::string_view, int16_t, const TdwgJulian& AValue) {
    FBits.WriteBL(uint32_t(AValue.Day));
    FBits.WriteBL(uint32_t(AValue.Ms));
  }
  template <class V> void BB(std::string_view, int16_t, const V& AValue) {
    FBits.WriteBB(uint8_t(AValue));
  }

  // The items are as many as the count written before them says.
  template <class V> void Sized(const std::vector<V>&, int32_t, uint64_t) {}

  // A true colour goes with its word unless a colour book holds it.
  void ENC(std::string_view, int16_t, const TkvColorCAD& AValue, bool ABook) {
    if (FVersion < acR2004) {
      FBits.WriteCMC(AValue);
      return;
    }
    const bool RGB = AValue.Active == acRGBColor && !ABook;
    uint16_t Word = RGB ? 0x8000 : uint16_t(AValue.Color & 0xFFF);
    if (ABook) Word |= 0x4000;
    FBits.WriteBS(Word);
    if (RGB) FBits.WriteBL(uint32_t(SwapRedBlue(TColor(AValue.Color))));
  }
  void Bytes(std::string_view, int16_t, const std::vector<uint8_t>& AValue, size_t ACount) {
    std::vector<uint8_t> Out(AValue.begin(), AValue.begin() + std::min(AValue.size(), ACount));
    Out.resize(ACount);
    FBits.WriteBytes(Out.data(), uint32_t(ACount));
  }

  // ---- PLOTSETTINGS
  void BD2(std::string_view, int16_t, const TF2DPoint& AValue) { FBits.Write2BD(AValue); }

  // ---- control objects
  // From here on handles go to AHandles, which the record adds after its data.
  void HandlesTo(TkvDWGBits& AHandles) { FHandleBits = &AHandles; }
  void HCode(std::string_view, int16_t, const TkvDWGHandle& AValue) {
    (FHandleBits ? *FHandleBits : FBits).WriteHandle(AValue);
  }
  template <class V> void HSized(const std::vector<V>&, int32_t, uint64_t) {}

  // ---- raw values
  template <class V> void RS(std::string_view, int16_t, const V& AValue) {
    FBits.WriteRS(uint16_t(AValue));
  }
  template <class V> void RL(std::string_view, int16_t, const V& AValue) {
    FBits.WriteRL(uint32_t(AValue));
  }
  void RD3(std::string_view, int16_t, const TFPoint& AValue) { FBits.Write3RD(AValue); }
  void ExtText(std::string_view, int16_t, const std::string& AValue) {
    FBits.WriteXRecordText(AValue, FCodePage, FNullTerminated);
  }

  // ---- the file container: file header, object map, classes, second and aux header
  void RSBE(std::string_view, int16_t, uint16_t AValue) {
    FBits.WriteRC(uint8_t(AValue >> 8));
    FBits.WriteRC(uint8_t(AValue));
  }
  void UMC(std::string_view, int16_t, uint64_t AValue) { FBits.WriteMCHandle(AValue); }
  void MC(std::string_view, int16_t, int64_t AValue) { FBits.WriteMC(int32_t(AValue)); }
  void HR(std::string_view, int16_t, uint64_t AValue, uint8_t ACode) {
    FBits.WriteHandleRecord(AValue, ACode);
  }
  // Of every byte from the stream's first: RS, or big-endian with ABigEndian.
  void CRC(std::string_view, uint16_t ASeed, bool ABigEndian) {
    FBits.WriteCRC8(ASeed, ABigEndian);
  }
  template <class V, class F> void Run(std::vector<V>& AItems, int64_t, F AEach) {
    for (V& Item : AItems)
      AEach(Item);
  }

  // ---- the objects section's record frame
  void MS(std::string_view, int16_t, uint32_t AValue) { FBits.WriteMS(AValue); }

private:
  TkvDWGBits& FBits;
  uint32_t FCodePage;
  TkvDWGVersion FVersion;
  bool FNullTerminated;
  // Control objects.
  TkvDWGBits* FHandleBits = nullptr;
};
