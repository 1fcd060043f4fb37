#pragma once
// The reader of DWG files of R9 (AC1001 to AC1004 and the AC2.xx texts), R10 (AC1006) and
// R11/R12 (AC1009): a fixed 356-byte header, fixed-size table entries found through table
// records in the header, and two sections of variable-length records (entities and blocks).
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/kvConsts.h"
#include "platform/ByteCursor.h"
#include "readers/cad/dwg/DWG12Records.h"
#include "readers/cad/dwg/DWGReader.h"

// A table record of the header: where the entries of a table are.
struct Tdwg12TableRecord {
  uint16_t Size = 0; // bytes per entry
  int16_t Count = 0;
  int16_t Unused = 0;
  int32_t Start = 0; // file offset of the first entry
};

// The header variables the document takes (of the 262 bytes at file offset 94).
struct Tdwg12HeadVars {
  TFPoint inbase, extmin, extmax;
  double LTScale = 1;
  double TextSize = 0.2;
};

struct Tdwg12Header {
  std::string Version; // the first six characters
  int32_t Entities = 0, EntEnd = 0, Blocks = 0, BlockEnd = 0;
  Tdwg12TableRecord BlockRecords, Layers, Styles, LTypes, View;
  Tdwg12HeadVars TableHeader;
};

inline constexpr int64_t DWG12HeaderSize = 356;
// The VPORT table record of R10 and later files.
inline constexpr int64_t DWG12VPortRecordOffset = 0x500;
// Elevations: the base entry and four pushed ones.
inline constexpr int32_t DWG12ElevationCount = 5;
// Records nested inside records (blocks, inserts with attributes, polylines with vertices) and
// blocks linked inside blocks through their inserts, at most.
inline constexpr int32_t DWG12MaxReadDepth = 64;
inline constexpr int32_t DWG12MaxLinkDepth = 256;
// Paper layouts a viewport may ask for.
inline constexpr int32_t DWG12MaxLayout = 1024;

class Tdwg11Reader : public TdwgReader {
public:
  Tdwg11Reader(TkvDXFConverter* AConv, TStream& AStream);
  ~Tdwg11Reader() override;

  void ReadSections() override;
  // These releases carry no preview: the objects are read.
  void ReadPreview() override;
  void ReadObjects() override;
  // Bytes of a table entry's name.
  virtual int32_t NameLength() const { return 32; }
  // The line-type index of an entity record.
  virtual int32_t ReadLTypeIndex() { return FCur.U8(); }

  // ---- services to the record objects ----
  uint8_t ReadByte() { return FCur.U8(); }
  uint16_t ReadWord() { return FCur.U16LE(); }
  int16_t ReadSmallInt() { return FCur.I16LE(); }
  int32_t ReadInteger() { return FCur.I32LE(); }
  double ReadDouble() { return FCur.F64LE(); }
  // Three Doubles with A3D, else two and the current elevation as Z.
  TFPoint ReadPoint(bool A3D);
  void Skip(int64_t ACount) { FCur.Skip(uint64_t(ACount)); }
  void Seek(int64_t APos) { FCur.Seek(uint64_t(APos)); }
  int64_t Position() const { return int64_t(FCur.Position()); }
  std::span<const uint8_t> Take(int64_t ACount) { return FCur.Take(uint64_t(ACount)); }
  // A name of NameLength bytes, cut at its first zero byte.
  std::string ReadName() { return ReadFixedName(NameLength()); }
  std::string ReadFixedName(int32_t ALength);
  // A Word n and n bytes, of which the first 256 are kept.
  std::string ReadCountedString();
  std::string DecodeText(std::span<const uint8_t> ABytes) const;
  Tdwg12Object* TableOf(int32_t AKind) const;
  void AddDone(int64_t ALength);
  void PushElevation();
  void PopElevation();
  double Elevation() const { return FElevations[size_t(FElevIndex)]; }
  bool IsR9() const { return GetVersion() == acR09; }
  // The start of the record being read (for error messages).
  int64_t RecordStart() const { return FRecordStart; }
  void SetRecordStart(int64_t APos) { FRecordStart = APos; }
  // A table entry is read from its own bytes: fields past the table's entry size read as zeros.
  class TEntryScope {
  public:
    TEntryScope(Tdwg11Reader& R, int64_t APos, int64_t ASize);
    ~TEntryScope() { FReader.FCur = FSaved; }
    TEntryScope(const TEntryScope&) = delete;
    TEntryScope& operator=(const TEntryScope&) = delete;

  private:
    Tdwg11Reader& FReader;
    TByteCursor FSaved;
    std::vector<uint8_t> FBytes;
  };
  // Nesting of the records being read; raises beyond DWG12MaxReadDepth.
  void EnterRecord();
  void LeaveRecord() { --FReadDepth; }

  // ---- spaces and layouts ----
  // The space handler of an entity record: a paper-space entity has a layout word.
  void ReadSpace(bool APaperSpace);
  // Makes layout blocks up to AIndex; the owner becomes that layout's block.
  void EnsureLayout(int32_t AIndex);
  int32_t IndexOfLayout(const Tdwg12Object* ABlock) const;
  int32_t GetPaperCount() const { return FPaperCount; }
  int32_t GetPaperIndex() const { return FPaperIndex; }
  void SetPaperIndex(int32_t AValue) { FPaperIndex = AValue; }
  Tdwg12Object* GetOwner() const { return FOwner; }
  void SetOwner(Tdwg12Object* AValue) { FOwner = AValue; }
  Tdwg12Object* GetBlock() const { return FBlock; }
  void SetBlock(Tdwg12Object* AValue) { FBlock = AValue; }
  const std::vector<Tdwg12Block*>& Layouts() const { return FLayouts; }
  int32_t StandardStyleIndex();

  const Tdwg12Header& Header() const { return FHeader; }
  const Tdwg12TableRecord& VPortRecord() const { return FVPortTableRecord; }
  int64_t GetDone() const { return FDone; }
  int64_t GetWork() const { return FCount; }

protected:
  void ReadHeader();
  void ReadBlockTable();
  void NameLayouts();
  void ReadEntities();
  // A new layout block named AName, in the blocks object and the BLOCK table; its index there.
  int32_t MakeLayoutBlock(const std::string& AName);
  void BindLayouts();
  void Progress12(TProgressStage AStage);

private:
  std::vector<uint8_t> FBytes;
  TByteCursor FCur{std::span<const uint8_t>()};
  int64_t FCount = 0;
  int64_t FDone = 0;
  Tdwg12Header FHeader;
  Tdwg12TableRecord FVPortTableRecord;
  std::unique_ptr<Tdwg12Blocks> FBlocks;
  std::unique_ptr<Tdwg12Table> FLayers, FStyles, FLTypes, FVPorts;
  std::unique_ptr<Tdwg12BlockRecords> FBlockRecords;
  int32_t FElevIndex = 0;
  std::array<double, DWG12ElevationCount> FElevations{};
  Tdwg12Object* FOwner = nullptr;
  bool FInEntities = false;
  std::vector<Tdwg12Block*> FLayouts;
  int32_t FPaperCount = 0;
  int32_t FPaperIndex = 0;
  Tdwg12Object* FBlock = nullptr;
  int64_t FRecordStart = 0;
  int32_t FReadDepth = 0;
  uint32_t FCodePage = 1252;
  int32_t FStandardStyle = -1;
};

class Tdwg12Reader : public Tdwg11Reader {
public:
  using Tdwg11Reader::Tdwg11Reader;
  int32_t NameLength() const override { return 34; }
  int32_t ReadLTypeIndex() override { return ReadWord(); }
};

// The layout block names: "*[Model]" for AIndex 0, "*[Layout<n>]" for paper layout n.
std::string DWG12LayoutBlockName(int32_t AIndex);
