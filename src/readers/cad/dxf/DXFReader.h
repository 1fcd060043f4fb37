#pragma once
// The DXF readers: the ASCII tokenizer (TdxfReader) and the binary one (TdxfBinReader) over the
// document's source (a file's pages mapped in place, any other stream copied), the reader's link
// tables with their lookups, the passes that complete the document after reading, and the load
// driver.
//
// The document's source ends with CR, LF and two zero bytes behind the data, so that the ASCII
// scanning loops stop without bound checks; the binary reader checks every value against the end
// of the data.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "foundation/kvConsts.h"
#include "model/DXFEntity.h"
#include "platform/Exception.h"
#include "platform/HeapReserve.h"
#include "readers/cad/common/FileKind.h"
#include "readers/cad/common/MTextColumnData.h"
#include "readers/cad/dxf/DXFNameMemory.h"

class TStream;
class TCustomMemoryStream;
class TkvDXFBlock;
class TkvDXFGroup;
class TkvDXFLayer;
class TkvDXFViewport;
class TkvDXFVport;
class TkvLinkObject;
class TdxfObject;
class TdxfTokenAhead;
struct TdxfGroupScan;
union TdxfNumber;

// The nesting depth of objects (sections, blocks, complex entities) beyond which a file is
// refused with a read error.
constexpr int32_t DXFMaxNesting = 128;
// How far the read goes between two returns of the bytes behind it.
constexpr uintptr_t DXFReleaseStep = uintptr_t(1) << 20;

class TdxfReader {
public:
  explicit TdxfReader(TkvDXFConverter* AConv);
  virtual ~TdxfReader();
  TdxfReader(const TdxfReader&) = delete;
  TdxfReader& operator=(const TdxfReader&) = delete;

  TkvDXFConverter* Conv() const { return FConverter; }

  // ---- tokenizer ----
  // The value's bytes (materialised once, then cached).
  virtual const std::string& Value();
  // The passes that complete the document after reading.
  virtual void ResolveTables();
  virtual void EnsureRootDictionary();
  virtual void ResolveLayouts();
  virtual void EnsureImageDictionary();
  // The value as a number: parsed with the group when its code has that kind (binary groups come
  // typed), else read from the value's text. Inline and not virtual: asked for most groups read.
  double FloatValue() {
    return FTextGroups && GroupCodeKind(FCode) != gckFloat ? FloatFromText() : FDouble;
  }
  uint64_t HandleValue() {
    return !FTextGroups || GroupCodeKind(FCode) != gckHandle ? HandleFromText() : FHandle;
  }
  int32_t IntValue() {
    return FTextGroups && GroupCodeKind(FCode) != gckInteger ? IntFromText() : FInt;
  }
  // Advances to the next group; past the data every group reads as code 0 "SEQEND".
  virtual void Next();

  int32_t Code() const { return FCode; }
  // The value decoded to text: code-page text before R2007, UTF-8 from then on.
  std::string StrValue();
  // StrValue with the "\U+" and "\M+" escapes decoded.
  std::string UValue();
  // ADest := UValue(), reusing ADest's room.
  void UValueTo(std::string& ADest);
  // The document's header version (a TkvDWGVersion).
  uint8_t Version() const;
  // The value is "EOF", or the data are over.
  bool IsEOF() const;
  // Keeps the current 999 comment (upper-cased); "INVENTORY" selects code page 1251.
  void AddComment();
  // The last comment, or empty.
  std::string FileInfo() const;
  int32_t Line() const { return FLine; }
  // The cursor: the byte after the current group.
  const uint8_t* Cursor() const { return FPos; }
  // The bytes of data after the cursor: a bound for the counts a file announces.
  size_t BytesLeft() const { return FLimit > FPos ? size_t(FLimit - FPos) : 0; }
  // Puts the cursor at the start of the document's source; the document enters its loading
  // state there. AAhead: a large ASCII source is tokenized ahead on helper threads.
  void StartTokens(bool AAhead = false);
  // The raw bytes of the current value, without materialising them.
  std::string_view RawValue() const;

  // ---- lookups: the object, else a placeholder that the link pass replaces ----
  TkvDXFEntity* GetLayers(const std::string& AName);
  TkvDXFEntity* GetLTypes(const std::string& AName);
  TkvDXFEntity* GetStyles(const std::string& AName);
  TkvDXFEntity* GetDimStyles(const std::string& AName);
  TkvDXFEntity* GetMStyles(const std::string& AName);
  TkvDXFEntity* GetBlockRecords(const std::string& AName);
  TkvDXFEntity* GetHStyles(uint64_t AHandle);
  TkvDXFEntity* GetHBlockRecords(uint64_t AHandle);
  TkvDXFEntity* GetMHStyles(uint64_t AHandle);
  TkvDXFEntity* GetHTableStyles(uint64_t AHandle);
  TkvDXFEntity* GetHImageDefs(uint64_t AHandle);
  TkvDXFEntity* GetHFields(uint64_t AHandle);
  TkvDXFEntity* GetHDictionary(uint64_t AHandle);

  // ---- paper-space blocks: model space first, then the paper-space blocks in layout order ----
  void RegisterPaperBlock(TkvDXFBlock* ABlock);
  std::vector<TkvDXFBlock*>& Papers() { return FPapers; }
  // A model object that is freed while reading leaves the list of paper-space blocks.
  void ForgetModel(TkvDXFEntity* AEntity);
  // The same for an object freed already, by its address and its block's.
  void ForgetPointers(const void* AEntity, const void* ABlock);
  // The block a paper-space list would hold for a model object (a record's block).
  static TkvDXFEntity* PaperBlockOf(TkvDXFEntity* AEntity);
  TkvDXFVport* GetActiveVPort() const { return FActiveVPort; }
  void SetActiveVPort(TkvDXFVport* AValue) { FActiveVPort = AValue; }
  // Text styles by font file or family name (any letter case); the first style of a name stays.
  void AddStyleByFont(const std::string& AFontName, TkvDXFEntity* AStyle);
  TkvDXFEntity* StyleByFont(const std::string& AFontName) const;
  // A layer made while reading has its handle only once the generated handles are given out:
  // the viewport freezes it then.
  void FreezeLater(TkvDXFViewport* AViewport, TkvDXFLayer* ALayer);
  // A dimension and the object it measures (DIMASSOC), linked once the objects section is final,
  // so that no link outlives an object the fix pass frees.
  void AddDimAssoc(uint64_t ADimension, uint64_t AMeasured);
  // The MTexts that an older file names as further columns of others: wrapped at their first's
  // column width once the whole file is read.
  TkvMTextColumnLinks& LinkedColumns() { return FLinkedColumns; }
  // The data ended on a group other than the end of a section or of the file: a copy cut short.
  // Inside: the lost group belonged to the object being read.
  bool CutShort() const { return FCut != ctNone; }
  bool CutInsideObject() const { return FCut == ctInsideObject; }
  // While the tables are read the layer and line-type answers are not kept: a table may be
  // replaced there. Returns whether they were kept before.
  bool PauseNameMemory() {
    const bool Was = FRememberNames;
    FRememberNames = false;
    FLayerMemory.Forget();
    FLTypeMemory.Forget();
    return Was;
  }
  void ResumeNameMemory(bool AWas) {
    FLayerMemory.Forget();
    FLTypeMemory.Forget();
    FRememberNames = AWas;
  }
  // Names asked for as dimension styles (arrow blocks among them).
  bool IsDimStyleLinkName(std::string_view AName) const;

  // ---- nesting of the object being read ----
  // Raises the read error beyond DXFMaxNesting. AFresh: an object just made for the document.
  void EnterObject(const void* AFresh) {
    if (FDepth >= DXFMaxNesting) TooDeep();
    ++FDepth;
    if ((++FObjectsRead & 31) == 0) FHeapReserve.Refill(AFresh);
  }
  void LeaveObject() { --FDepth; }
  // A text was read: on a large read, the fonts that measuring it needs start loading on a
  // helper thread (once), so that the load pass does not wait for them.
  void TextRead() {
    if (FFontsAheadWanted) StartFontsAhead();
  }

  // Reads the whole document from its source and runs the passes. A failure inside the objects
  // is raised again as "DXF read error on line %d: %s\r\n%s" (its class kept) after the passes
  // have completed what was read.
  void Read();

  // Rewrites the message of a failure inside the objects (the line and the last value text).
  void AddReadPosition(Exception& E) const;
  // Data that are not DXF: a failure inside the objects gives this reason in place of its own.
  void SetNotDXF(std::string AReason) { FNotDXF = std::move(AReason); }

protected:
  enum TCut : uint8_t { ctNone, ctAfterObject, ctInsideObject };
  void ReleaseBehind();
  // Judges how the data ended after the group of code ACode and value AValue.
  void NoteDataEnd(int32_t ACode, std::string_view AValue);
  // After a whole group: the data end at a stop or behind the last group (EndData).
  void EndGroup();
  void EndData(bool AStopped);
  // The typed values read from the value's text (kept as the group's number).
  double FloatFromText();
  uint64_t HandleFromText();
  int32_t IntFromText();
  // The group's number, by the kind of its code.
  void SetNumber(const TdxfNumber& ANumber);
  // Next where no helper has read the group at the cursor.
  void NextScanned();
  // Passes over a UTF-8 byte-order mark and empty lines before the first ASCII group.
  void SkipTextStart();
  // NextScanned for a group that is not whole or faulty: the end of the data, or the read error.
  void EndScan(const TdxfGroupScan& AGroup, bool AWhole);
  // Raises the read error for a faulty group, its line's text the value shown.
  [[noreturn]] void Damaged(const TdxfGroupScan& AGroup, const std::string& AMessage);
  // The value's text needs no decoding (UValue gives its bytes).
  bool IsPlainText(std::string_view AText) const;
  void KeepPlainText(std::string_view AText);
  // The code page of text before R2007 (the system's when the document names none).
  uint32_t CodePageOfText() const;
  // The document's reported position is 0 after a stop: the data end here.
  bool IsStopped() const;
  // The source IsStopped last met, and its first byte.
  mutable const TCustomMemoryStream* FStopSource = nullptr;
  mutable const uint8_t* FStopBase = nullptr;
  TkvDXFEntity* FindHandleIn(TConvSection ASection, uint64_t AHandle) const;
  [[noreturn]] static void TooDeep();

  TkvDXFConverter* FConverter;
  const uint8_t* FPos = nullptr;
  const uint8_t* FPrev = nullptr;
  const uint8_t* FLimit = nullptr;
  int32_t FCode = 0;
  // The line of the current group's value, and the empty lines after it.
  int32_t FLine = 0;
  int32_t FBlankLines = 0;
  int32_t FInt = 0;
  double FDouble = 0;
  uint64_t FHandle = 0;
  const uint8_t* FValueStartPos = nullptr;
  int64_t FValueSize = -1;
  // The document's source is given back page by page behind the read.
  size_t FReleasedTo = 0;
  uintptr_t FReleaseAt = UINTPTR_MAX;
  // The value text last asked for: FValue, or while this is set, these bytes of the source (the
  // plain text UValue returned without materialising it; made FValue before the source goes).
  std::string FValue;
  std::string_view FLastText;
  // FValue := AText; the last text is FValue again.
  void SetValueText(std::string_view AText) {
    FValue.assign(AText);
    FLastText = {};
  }
  std::vector<std::string> FFileInfo;
  std::string FNotDXF;
  TCut FCut = ctNone;
  // Helpers tokenizing ASCII groups ahead of the read; only while the objects are read.
  std::unique_ptr<TdxfTokenAhead> FAhead;
  // The groups are ASCII lines (the binary reader has its own Next).
  bool FTextGroups = true;

private:
  using TNameLinks =
      std::unordered_map<std::string, std::unique_ptr<TkvDXFEntity, TkvEntityDeleter>>;
  using THandleLinks =
      std::unordered_map<uint64_t, std::unique_ptr<TkvDXFEntity, TkvEntityDeleter>>;
  TkvDXFEntity* NameLookup(TConvSection ASection, TNameLinks& ALinks, const std::string& AName);
  TkvDXFEntity* NameLink(TNameLinks& ALinks, const std::string& AName);
  // NameLookup through AMemory while the objects are read.
  TkvDXFEntity* RememberedLookup(TdxfNameMemory& AMemory, TConvSection ASection, TNameLinks& ALinks,
                                 const std::string& AName);
  TkvDXFEntity* HandleLink(THandleLinks& ALinks, uint64_t AHandle);
  TkvDXFEntity* HandleLookup(TkvDXFEntity* AGroup, THandleLinks& ALinks, uint64_t AHandle);
  // AReleaseSource: the read went well and the document's source is freed before the load pass.
  void RunPasses(bool AHadObjects, bool AReleaseSource);
  // Layers that entities name and no LAYER entry defines, made as the file names them (the link
  // pass would refuse names with characters that interactive names may not hold).
  void AddNamedLayers();
  // Text styles that texts name and no STYLE entry defines, made with the default settings: a
  // text keeps no placeholder past the reader.
  void AddNamedStyles();
  // The layers of FreezeLater, for the viewports and layers still in the document.
  void ResolveFrozenLayers();
  void ResolveDimAssocs();
  void ResolveLinkedColumns();
  void StartFontsAhead();

  TNameLinks FLayerLinks, FLTypeLinks, FBlockLinks, FStyleLinks, FDimStyleLinks, FMStyleLinks;
  // The layer and line-type answers, kept only while the objects are read (the passes change
  // the tables in ways their counts do not show).
  TdxfNameMemory FLayerMemory, FLTypeMemory;
  bool FRememberNames = false;
  THandleLinks FStyleHLinks, FBlockRecordHLinks, FMStyleHLinks, FTableStyleHLinks, FFieldsHLinks,
      FDictHLinks, FImageDefsHLinks;
  std::vector<TkvDXFBlock*> FPapers;
  std::unordered_map<std::string, TkvDXFEntity*> FStylesByFont;
  // Only compared with the document's live objects, never followed.
  std::vector<std::pair<const TkvDXFViewport*, const TkvDXFLayer*>> FFreezeLater;
  std::vector<std::pair<uint64_t, uint64_t>> FDimAssocs;
  TkvMTextColumnLinks FLinkedColumns;
  TkvDXFVport* FActiveVPort = nullptr;
  int32_t FDepth = 0;
  uint32_t FObjectsRead = 0;
  // A large file makes many small objects: the heap grows ahead of them.
  THeapReserve FHeapReserve;
  // A read whose link pass did not finish: objects may still point at the placeholders.
  bool FLinksPending = false;
  bool FFontsAheadWanted = false;
  // Touches only what the fonts share process-wide; joined first when the reader goes.
  std::jthread FFontsAhead;
};

class TdxfBinReader : public TdxfReader {
public:
  TdxfBinReader(TkvDXFConverter* AConverter, int32_t AGroupCodeSize);
  void Next() override;

private:
  // Raises the read error when ASize bytes from the cursor (a group code's with ACode, else a
  // value's) run past the data.
  void Need(int64_t ASize, bool ACode = false) const;
  int32_t FGroupCodeSize;
};

// The bytes of a hexadecimal text (two characters per byte, high nibble first; an odd last
// character is ignored; a character that is not a hexadecimal digit counts as F) appended to
// ABuffer, or as a new byte string.
void HexToBuffer(std::string_view AText, std::vector<uint8_t>& ABuffer);
std::string HexToBytes(std::string_view AText);

// Rebuilds the objects section from the file's root dictionary: the named dictionaries take
// the document's roles (layouts, image definitions, multiline and table styles, fields, sort
// tables); whatever no kept dictionary holds is freed after the load pass.
void FixObjectsSection(TkvDXFGroup* AObjects, TkvDXFConverter* AConverter);

// Reads up to 22 bytes of AStream: True for the binary sentinel, with ACodeSize 2 when the two
// bytes behind it are zero, else 1. AStream then stands behind the sentinel, otherwise where it
// was.
bool IsBinaryDXF(TStream& AStream, int32_t& ACodeSize);

// Loads a DXF document from AStream's position: the binary check, the document's source (a file's
// pages mapped, another stream copied), the read and the passes. AFileInfo receives the last 999
// comment (upper-cased) also when the read fails. The source is released after a successful read.
void LoadDXFDocument(TkvDXFConverter* AConv, TStream& AStream, std::string& AFileInfo);
