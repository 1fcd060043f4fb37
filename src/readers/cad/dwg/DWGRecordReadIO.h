#pragma once
// The read policy of the record descriptions (formats/dwg): values from the data stream, texts
// from the string reader and handles from the handle stream (the data stream itself before
// R2007). Texts of the header are read as object texts (tabs and line feeds as "^I" and "^J");
// with ARawTexts as the string reader gives them.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "formats/dwg/DWGHeaderExtras.h"
#include "formats/dwg/DWGRecordIO.h"
#include "formats/dwg/kvDWGBitCursor.h"
#include "formats/dwg/kvDWGHelpers.h"
#include "foundation/kvLineWeights.h"
#include "readers/cad/dwg/DWGBits.h"
#include "readers/cad/dwg/DWGStrings.h"

class TdwgRecordReadIO {
public:
  TdwgRecordReadIO(TdwgBitCursor& AData, TdwgBitCursor& AHandles, TdwgStringReader& AStrings,
                   TkvDWGVersion AVersion, bool ARawTexts = false)
      : FData(AData), FHandles(AHandles), FStrings(AStrings), FVersion(AVersion),
        FRawTexts(ARawTexts) {}

  bool From(TkvDWGVersion AVersion) const { return FVersion >= AVersion; }
  bool Until(TkvDWGVersion AVersion) const { return FVersion <= AVersion; }

  template <class V> void B(std::string_view, int16_t, V& AValue) { AValue = V(FData.ReadB()); }
  template <class V> void RC(std::string_view, int16_t, V& AValue) { AValue = V(FData.ReadRC()); }
  template <class V> void BS(std::string_view, int16_t, V& AValue) {
    AValue = FromDWGInt<V>(FData.ReadBS());
  }
  template <class V> void BL(std::string_view, int16_t, V& AValue) { AValue = V(FData.ReadBL()); }
  void BLL(std::string_view, int16_t, uint64_t& AValue) { AValue = FData.ReadBLL(); }
  void BD(std::string_view, int16_t, double& AValue) { AValue = FData.ReadBD(); }
  void RD2(std::string_view, int16_t, TFPoint& AValue) { AValue = FData.Read2RD(); }
  void BD3(std::string_view, int16_t, TFPoint& AValue) { AValue = FData.Read3BD(); }
  void RD(std::string_view, int16_t, double& AValue) { AValue = FData.ReadRD(); }
  void DD(std::string_view, int16_t, double& AValue, double ADefault) {
    AValue = FData.ReadDD(ADefault);
  }
  void DD3(std::string_view, int16_t, TFPoint& AValue, const TFPoint& ADefault) {
    AValue.X = FData.ReadDD(ADefault.X);
    AValue.Y = FData.ReadDD(ADefault.Y);
    AValue.Z = FData.ReadDD(ADefault.Z);
  }
  void BT(std::string_view, int16_t, double& AValue) { AValue = FData.ReadBT(FVersion); }
  void BE(std::string_view, int16_t, TFPoint& AValue) { AValue = FData.ReadBE(FVersion); }
  void T(std::string_view, int16_t, std::string& AValue) {
    AValue = FRawTexts ? FStrings.ReadText() : ReadText(FStrings);
  }
  void CMC(std::string_view, int16_t, TkvColorCAD& AValue) {
    AValue = TkvColorCAD();
    ReadCMC(FData, FVersion, FStrings, AValue);
  }
  void H(std::string_view, int16_t, uint64_t& AValue, uint8_t) {
    AValue = ReadHandleRef(FHandles, 0);
  }
  void Seed(std::string_view, int16_t, TkvDWGHandle& AValue) { AValue = FData.ReadH(); }
  void LW(std::string_view, int16_t, double& AValue) {
    AValue = HundredthsToMillimetres(FData.ReadBS());
  }
  void LWFlags(std::string_view, int16_t, double& AWeight, int32_t& AFlags) {
    AFlags = FData.ReadBL();
    AWeight = DWGIndexToLineWeight(AFlags & 0x1F);
  }
  void Julian(std::string_view, int16_t, TdwgJulian& AValue) {
    AValue.Day = FData.ReadBL();
    AValue.Ms = FData.ReadBL();
  }
  template <class V> void BB(std::string_view, int16_t, V& AValue) { AValue = V(FData.ReadBB()); }

  template <class V> void Sized(std::vector<V>& AItems, int32_t ACount, uint64_t AMinBits) {
    AItems.assign(FData.CheckCount(ACount, AMinBits), V());
  }

  void ENC(std::string_view, int16_t, TkvColorCAD& AValue, bool& ABook) {
    const uint16_t Word = uint16_t(FData.ReadBS());
    // In place: the colour's own text keeps its room.
    AValue.Active = acIndexColor;
    AValue.Color = uint32_t(int16_t(Word));
    AValue.AlbumString.clear();
    ABook = false;
    if (FVersion < acR2004) return;
    ReadENC(Word, FData, AValue);
    ABook = Word & 0x4000;
  }
  void Bytes(std::string_view, int16_t, std::vector<uint8_t>& AValue, size_t ACount) {
    AValue = FData.ReadBytes(int64_t(ACount));
  }

  // ---- PLOTSETTINGS
  void BD2(std::string_view, int16_t, TF2DPoint& AValue) { AValue = FData.Read2BD2D(); }

  // ---- control objects
  // A handle of the handle stream as stored: the caller resolves the relative codes.
  void HCode(std::string_view, int16_t, TkvDWGHandle& AValue) { AValue = FHandles.ReadH(); }
  // Room for ACount handles of at least AMinBits each, after checking the handle stream's bits.
  template <class V> void HSized(std::vector<V>& AItems, int32_t ACount, uint64_t AMinBits) {
    AItems.assign(FHandles.CheckCount(ACount, AMinBits), V());
  }

  // ---- raw values
  template <class V> void RS(std::string_view, int16_t, V& AValue) { AValue = V(FData.ReadRS()); }
  template <class V> void RL(std::string_view, int16_t, V& AValue) {
    AValue = V(uint32_t(FData.ReadRL()));
  }
  void RD3(std::string_view, int16_t, TFPoint& AValue) { AValue = FData.Read3RD(); }
  // A text of extended data: a 16-bit length, then a code page byte before R2007.
  void ExtText(std::string_view, int16_t, std::string& AValue) { AValue = FStrings.ReadExtText(); }

  // ---- the file container: file header, object map, classes, second and aux header
  void RSBE(std::string_view, int16_t, uint16_t& AValue) {
    const uint16_t High = FData.ReadRC();
    AValue = uint16_t(High << 8 | FData.ReadRC());
  }
  void UMC(std::string_view, int16_t, uint64_t& AValue) { AValue = FData.ReadUMC(); }
  void MC(std::string_view, int16_t, int64_t& AValue) { AValue = FData.ReadMC(); }
  // RC byte count, RC code, the bytes with the highest first.
  void HR(std::string_view, int16_t, uint64_t& AValue, uint8_t) {
    const uint8_t Count = FData.ReadRC();
    AValue = 0;
    if (Count == 0) return;
    FData.ReadRC();
    for (uint8_t I = 0; I < Count; ++I)
      AValue = AValue << 8 | FData.ReadRC();
  }
  // Read over from the next byte, not checked.
  void CRC(std::string_view, uint16_t, bool) {
    FData.SetPosition((FData.GetPosition() + 7) / 8 * 8);
    FData.Skip(16);
  }
  // Items up to ABytes bytes on (or the data's end); an item cut off there throws, the items
  // before it stay.
  template <class V, class F> void Run(std::vector<V>& AItems, int64_t ABytes, F AEach) {
    const uint64_t End = FData.GetEnd();
    const uint64_t Limit = ABytes <= 0 ? FData.GetPosition()
                                       : std::min(End, FData.GetPosition() + uint64_t(ABytes) * 8);
    FData.SetEnd(std::max(Limit, FData.GetPosition()));
    try {
      while (FData.GetBitsLeft() > 0) {
        V Item{};
        AEach(Item);
        AItems.push_back(std::move(Item));
      }
    } catch (...) {
      FData.SetEnd(End);
      throw;
    }
    FData.SetEnd(End);
  }

  // ---- the objects section's record frame
  void MS(std::string_view, int16_t, uint32_t& AValue) { AValue = FData.ReadMS(); }

private:
  TdwgBitCursor& FData;
  TdwgBitCursor& FHandles;
  TdwgStringReader& FStrings;
  TkvDWGVersion FVersion;
  bool FRawTexts;
};
