// Entities read by size: REGION, 3DSOLID and BODY with their ACIS data, and ACAD_TABLE.
#include "readers/cad/dwg/DWGBodies.h"

#include <string>
#include <string_view>
#include <vector>

#include "model/DXFContainersBlock.h"
#include "model/DXFTableItems.h"
#include "model/entities/BrepEntity.h"
#include "model/entities/Insert.h"
#include "readers/cad/dwg/DWGDataStore.h"
#include "readers/cad/dwg/DWGReader.h"

namespace {

// The end markers of binary ACIS data, looked for in this order.
constexpr std::string_view ACISBinaryEnd{"End\x0E\x02of\x0E\x04"
                                         "ACIS\x0D\x04"
                                         "data",
                                         19};
constexpr std::string_view ACISTextEnd = "End-of-ACIS-data";
constexpr size_t ACISBlockSize = 1024;

// The position of the first marker at or after AFrom; npos when neither is there.
size_t FindACISEnd(std::string_view AData, size_t AFrom, size_t& AMarkerLength) {
  for (const std::string_view M : {ACISBinaryEnd, ACISTextEnd}) {
    const size_t P = AData.find(M, AFrom);
    if (P != std::string_view::npos) {
      AMarkerLength = M.size();
      return P;
    }
  }
  return std::string_view::npos;
}

// The text form's lines: tabs and line ends as the drawing stores them.
std::vector<std::string> ACISTextLines(const std::string& AText) {
  std::vector<std::string> Lines;
  size_t Start = 0;
  while (Start < AText.size()) {
    size_t End = AText.find('\n', Start);
    if (End == std::string::npos) End = AText.size();
    std::string L = AText.substr(Start, End - Start);
    if (!L.empty() && L.back() == '\r') L.pop_back();
    Lines.push_back(std::move(L));
    Start = End + 1;
  }
  return Lines;
}

} // namespace

// ---- entities read by size ----

uint64_t TdwgUndefinedEntity::OwnDataEnd(const TdwgBitCursor& C) const {
  if (Version() >= acR2007 || FBitSize <= 0) return C.GetEnd();
  const uint64_t End = FObjectBeginning + uint64_t(FBitSize);
  return End < C.GetEnd() ? End : C.GetEnd();
}

void TdwgUndefinedEntity::SkipBySize(TdwgBitCursor& C) {
  if (Version() >= acR2007) return;
  C.SetPosition(FObjectBeginning + uint64_t(FBitSize));
}

void TdwgUndefinedEntity::ReadEntityData(TdwgBitCursor& C) {
  SkipBySize(C);
}

// ---- REGION, 3DSOLID, BODY ----

void TdwgACISEntity::ReadEntityData(TdwgBitCursor& C) {
  try {
    ReadACIS(C);
  } catch (...) {
    // The record is dropped, but its cursor ends where its handles start all the same.
    try {
      SkipBySize(C);
    } catch (...) {
    }
    throw;
  }
  SkipBySize(C);
}

void TdwgACISEntity::ReadACIS(TdwgBitCursor& ACursor) {
  auto* Body = dynamic_cast<TkvDXFACISEntity*>(FEntity);
  if (!Body) return;
  Body->SetProprietaryData({});
  // Nothing of the body's data is read past the record's own data.
  TdwgBitCursor C = ACursor;
  C.SetEnd(OwnDataEnd(ACursor));
  const bool Text = C.ReadBB() != 0;
  Body->SetEncoded(Text);
  // An R2013 body of a file with a data store is kept there; nothing more is read here. An entry
  // of another kind, or none, leaves the body empty.
  if (TkvSegmentedFile* Store = Version() >= acR2013 ? FReader->SegmentedFile() : nullptr) {
    const TkvDataSegmentEntry E = Store->GetDataEntry(Store->IndexOf(FHandle));
    if (E.EntryType == etACISBin && E.Data && E.DataSize > 0) {
      Body->SetDelimiter(' ');
      Body->LoadFromMemory(E.Data, int32_t(E.DataSize), false);
      Body->SetIncorrectAttribsChecked(true);
    }
    ACursor.SetPosition(C.GetPosition());
    return;
  }
  if (C.ReadRC() != 64) {
    ACursor.SetPosition(C.GetPosition());
    return;
  }
  C.ReadBD();
  std::string Data;
  if (Text) {
    for (;;) {
      const int32_t Size = C.ReadBL();
      if (Size == 0) break;
      const size_t N = C.CheckCount(Size, 8);
      Data.reserve(Data.size() + N);
      for (size_t I = 0; I < N; ++I) {
        const char Ch = char(C.ReadRC());
        if (Ch == '\t')
          Data += ' ';
        else if (Ch == '^')
          Data += "^ ";
        else
          Data += Ch;
      }
    }
    Body->SetProprietaryData(ACISTextLines(Data));
  } else {
    size_t From = 0, MarkerLength = 0;
    for (;;) {
      // The last block ends with the record's data; data without an end marker drop the body.
      const uint64_t Left = C.GetBitsLeft() / 8;
      if (Left == 0) C.Skip(1); // raises
      const std::vector<uint8_t> Block =
          C.ReadBytes(int64_t(Left < ACISBlockSize ? Left : ACISBlockSize));
      Data.append(reinterpret_cast<const char*>(Block.data()), Block.size());
      const size_t P = FindACISEnd(Data, From, MarkerLength);
      if (P != std::string::npos) {
        Data.resize(P);
        break;
      }
      // A marker split across two blocks is found with the next one.
      if (Data.size() > ACISBinaryEnd.size()) From = Data.size() - ACISBinaryEnd.size();
    }
    Body->SetDelimiter(' ');
    Body->LoadFromMemory(Data.data(), int32_t(Data.size()), false);
    Body->SetIncorrectAttribsChecked(true);
  }
  ACursor.SetPosition(C.GetPosition());
}

// ---- ACAD_TABLE ----

void TdwgAcadTable::ReadEntityData(TdwgBitCursor& C) {
  const TFPoint P = C.Read3BD();
  if (auto* I = dynamic_cast<TkvDXFInsert*>(FEntity)) I->SetPoint(P);
  SkipBySize(C);
}

void TdwgAcadTable::ReadData(TdwgBitCursor& ACursor) {
  TdwgUndefinedEntity::ReadData(ACursor);
  if (!FCorrectData) return;
  FBlockRecord = ReadHandle();
  FTableStyle = ReadHandle();
}

void TdwgAcadTable::ResolveLinks() {
  TdwgUndefinedEntity::ResolveLinks();
  if (auto* I = dynamic_cast<TkvDXFInsert*>(FEntity))
    I->SetBlockRecord(FReader->FindObject(&TkvDXFBlockRecord::StaticClass(), FBlockRecord));
}
