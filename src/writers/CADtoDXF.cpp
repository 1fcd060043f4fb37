// The DXF writer's machinery: group lines and their text, handles, section frames, the order of
// the sections, CLASSES and the end of the file with its handle seed.
#include "writers/CADtoDXF.h"

#include <algorithm>
#include <cstdio>

#include "foundation/ExtData.h"
#include "foundation/kvCodePageIndexes.h"
#include "foundation/kvCodePages.h"
#include "foundation/kvColors.h"
#include "foundation/kvDXFGroups.h"
#include "foundation/kvEscapes.h"
#include "foundation/kvGeometry.h"
#include "foundation/kvGeometryMatrix.h"
#include "foundation/kvLineWeights.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/Fill.h"
#include "model/entities/ImageEnt.h"
#include "platform/Numbers.h"
#include "platform/Picture.h"
#include "platform/ScopeExit.h"
#include "render/CADImage.h"
#include "writers/kvBufferedStream.h"

// Writes a drawing as DXF, a run of group code lines and value lines. The group methods hand their
// values to a small emitter, whose finished lines come back through the writer's byte and text
// calls and end in FStream. ExportToStream drives an export: it resets the state of the previous
// run, gathers the names and flags later sections need, writes the sections in order and finally
// goes back to fill in the handle seed. FWrittenHandles is shared by entities and tables, so that
// a handle is claimed once per file. The version decides which groups and sections appear.
KV_EXPORT_CLASS_IMPL(TkvCADtoDXF)

TkvCADtoDXF::TkvCADtoDXF() = default;
TkvCADtoDXF::~TkvCADtoDXF() = default;

void TkvCADtoDXF::Init(TkvCADImage* ACADImage) {
  TkvCADDirectExport::Init(ACADImage);
  SetConverImageToOLE(true);
  FContentOleByImage = false;
}

int32_t TkvCADtoDXF::ConvertLineWeight(double ALineWeight) const {
  return MMToLineWeight(ALineWeight);
}

std::string TkvCADtoDXF::ConvertBlockName(const std::string& AName) const {
  // A leading asterisk marks an anonymous block in DXF. A name with "kvDim" anywhere in it gets
  // one unless it is there already: "kvDim7" becomes "*kvDim7", and "*kvDim7" stays as it is.
  if (AName.find("kvDim") != std::string::npos && (AName.empty() || AName[0] != '*'))
    return "*" + AName;
  return AName;
}

// ---- group lines ----

void TkvCADtoDXF::WriteBuffer(const void* ABuffer, size_t ACount) {
  // FStream is set by ExportToStream for the length of its run, so the writing methods need an
  // export in progress.
  FStream->Put(ABuffer, ACount);
}

void TkvCADtoDXF::WriteBytes(std::string_view AData) {
  WriteBuffer(AData.data(), AData.size());
}

// From acR2007 on the bytes go out unchanged. For older versions the text is scanned for its first
// byte of 0x80 or above: pure ASCII, the empty string included, is written without a copy, and
// other text is converted with FCodePage first, so FCodePage has to be set before any text is
// written.
void TkvCADtoDXF::WriteText(std::string_view AText) {
  if (GetVersion() >= acR2007) {
    WriteBytes(AText);
    return;
  }
  size_t I = 0;
  while (I < AText.size() && uint8_t(AText[I]) < 0x80)
    ++I;
  if (I == AText.size()) {
    WriteBytes(AText);
    return;
  }
  std::string Bytes;
  EncodeUnicodeEscapes(AText, FCodePage, Bytes);
  WriteBytes(Bytes);
}

namespace {

// Group lines into the writer's stream, each ended by CR LF; string values in the text's
// encoding.
struct TStreamLines {
  // Borrowed: the writer outlives the emitter made for a single call.
  TkvCADtoDXF* W;
  void Line(std::string_view ALine) {
    W->WriteBytes(ALine);
    W->WriteBuffer("\r\n", 2);
  }
  void TextLine(std::string_view ALine) {
    W->WriteText(ALine);
    W->WriteBuffer("\r\n", 2);
  }
};

// A new emitter is made for each group, so it carries nothing over from one call to the next; it
// needs only the writer's pointer.
TDXFGroupEmitter<TStreamLines> Groups(TkvCADtoDXF* AWriter) {
  return TDXFGroupEmitter<TStreamLines>(TStreamLines{AWriter});
}

} // namespace

void TkvCADtoDXF::WriteLine(std::string_view ALine) {
  TStreamLines{this}.TextLine(ALine);
}

void TkvCADtoDXF::WriteCode(int32_t ACode) {
  Groups(this).Code(ACode);
}

void TkvCADtoDXF::WriteFloat(int32_t ACode, double AValue) {
  Groups(this).Real(ACode, AValue);
}

void TkvCADtoDXF::WriteInt(int32_t ACode, int32_t AValue) {
  Groups(this).Int(ACode, AValue);
}

void TkvCADtoDXF::WriteStr(int32_t ACode, std::string_view AValue) {
  Groups(this).Str(ACode, AValue);
}

// No line end is added after the data and no text conversion is done: the caller supplies both in
// AData.
void TkvCADtoDXF::WriteCodeAndBytes(int32_t ACode, std::string_view AData) {
  WriteCode(ACode);
  WriteBytes(AData);
}

void TkvCADtoDXF::WriteHandle(int32_t ACode, uint64_t AHandle) {
  Groups(this).Handle(ACode, AHandle);
}

// Writes nothing before R14. Otherwise the handle really written, which may differ from the
// entity's own, is kept in FLastHandle. A null entity gets a new handle, and an owner of 0 leaves
// out group 330.
void TkvCADtoDXF::WriteEntityHandle(const TkvDXFEntity* AEntity, int32_t ACode,
                                    uint64_t AOwnerHandle) {
  if (GetVersion() < acR14) return;
  uint64_t H = AEntity ? AEntity->GetHandle() : 0;
  // A handle the file holds already (a document may carry duplicates) would make two objects
  // one: the second gets a new handle.
  if (H == 0 || !FWrittenHandles.Insert(H)) H = GetNextHandle();
  WriteHandle(ACode, H);
  FLastHandle = H;
  if (GetVersion() >= acR2000 && AOwnerHandle != 0) WriteHandle(330, AOwnerHandle);
}

void TkvCADtoDXF::WriteSubclass(std::string_view AName) {
  if (GetVersion() < acR14) return;
  // The count of 9 covers "100", CR, LF and "AcDb"; there is no line end, so that WriteLine
  // completes the same line. "SymbolTable" thus gives "AcDbSymbolTable".
  WriteBuffer("100\r\nAcDb", 9);
  WriteLine(AName);
}

void TkvCADtoDXF::BeginSection(std::string_view AName) {
  WriteStr(0, "SECTION");
  WriteStr(2, AName);
}

void TkvCADtoDXF::EndSection() {
  WriteStr(0, "ENDSEC");
}

void TkvCADtoDXF::BeginTable(const TkvDXFEntity* ATable, std::string_view AName) {
  WriteStr(0, "TABLE");
  WriteStr(2, AName);
  // Table handles are written whatever the version; one the file holds already (a document may
  // carry duplicates) is replaced by a new one.
  uint64_t H = ATable ? ATable->GetHandle() : 0;
  if (H == 0 || !FWrittenHandles.Insert(H)) H = GetNextHandle();
  // The handle is claimed in FWrittenHandles for older versions too, but group 5 goes out only
  // from R14 on.
  if (GetVersion() >= acR14) WriteHandle(5, H);
  WriteSubclass("SymbolTable");
}

void TkvCADtoDXF::EndTable() {
  WriteStr(0, "ENDTAB");
}

void TkvCADtoDXF::WritePoint(int32_t ACode, const TFPoint& P) {
  Groups(this).Point(ACode, P);
}

void TkvCADtoDXF::Write2DPoint(int32_t ACode, const TFPoint& P) {
  Groups(this).Point2D(ACode, P);
}

namespace {

// The comparison is exact: a normal even slightly off (0, 0, 1) is treated as a real one, so
// points are transformed and group 210 is written.
bool IsDefaultNormal(const TFPoint& N) {
  return N.X == 0 && N.Y == 0 && N.Z == 1;
}

} // namespace

void TkvCADtoDXF::WritePointOCS(int32_t ACode, const TFPoint& P, const TFPoint& N) {
  // WCSToOCS works in place, hence the copy. With the default normal both coordinate systems
  // coincide and the point goes out untouched.
  TFPoint Q = P;
  if (!IsDefaultNormal(N)) WCSToOCS(Q, N);
  WritePoint(ACode, Q);
}

void TkvCADtoDXF::WritePointWCS(int32_t ACode, const TFPoint& P, const TFPoint& N) {
  TFPoint Q = P;
  if (!IsDefaultNormal(N)) OCSToWCS(Q, N);
  WritePoint(ACode, Q);
}

void TkvCADtoDXF::WriteExtrusion(const TFPoint& N) {
  // Readers assume (0, 0, 1) when group 210 is absent, so the default is left out.
  if (!IsDefaultNormal(N)) WritePoint(210, N);
}

void TkvCADtoDXF::WriteThickness(double T) {
  if (T != 0) WriteFloat(39, T);
}

void TkvCADtoDXF::WriteLineWeight(double W) {
  if (GetVersion() >= acR2000 && W != 0) WriteInt(370, ConvertLineWeight(W));
}

// A reference to a block must name its block record, not the block itself, so the record is looked
// up by name and made if there is none. A null object gives 0, which callers can write as "no
// reference"; an object whose handle is still 0 stops the export with an exception.
uint64_t TkvCADtoDXF::HandleOf(const TkvDXFEntity* AObject) {
  if (!AObject) return 0;
  uint64_t H = AObject->GetHandle();
  if (auto* B = EntityCast<TkvDXFBlock>(AObject)) {
    TkvDXFEntity* R = FindBlockRecord(const_cast<TkvDXFBlock*>(B), B->GetName());
    if (!R) R = MakeBlockRecord(const_cast<TkvDXFBlock*>(B), B->GetName());
    if (R) H = R->GetHandle();
  }
  if (H == 0) throw EWriteError("No handle: " + AObject->EntName());
  return H;
}

// ---- the file ----

void TkvCADtoDXF::ExportToStream(TStream& S) {
  // Numbers in DXF take a point whatever the system's locale; the scope restores the previous
  // separator on leaving.
  TDecimalSeparatorScope Separator('.');
  TBufferedStream Buffered(S, 0x100000);
  FStream = &Buffered;
  // Runs on an exception as well. It is declared after Buffered and so is destroyed first, which
  // clears FStream before the local stream it points to is gone.
  TScopeExit Done([this] {
    FStream = nullptr;
    FPaperMode = false;
  });
  FBlockRecordsListExported.clear();
  FWrittenHandles.Clear();
  FWrittenHandles.SetDense(GetConverter()->GetMaxHandle());
  FLayerNames.clear();
  FOleFrameId = 0;
  FCodePage = uint32_t(FileCodePage(GetConverter()->GetCodePage()));
  // Records made by an earlier export take handles of this one: the document's counter was put
  // back, so their old handles may be handed out again.
  for (auto& [Name, Block] : FBlockList)
    Block->GetBlockRecord()->SetHandle(GetNextHandle());
  // Has to come before the sections: ExportClasses reads the FContentOleByImage found here.
  CollectExportNames();
  DoProgress(psStarting, 0);
  // The seed can be known only when all handles have been given out, so the header's position is
  // kept for ExportEndOfFile.
  const int64_t HandSeed = ExportHeader();
  DoProgress(psRunning, 1);
  ExportClasses();
  ExportTables();
  DoProgress(psRunning, 9);
  ExportBlocks();
  DoProgress(psRunning, 34);
  ExportEntities();
  DoProgress(psRunning, 99);
  // R12 files have no objects section: readers of that version refuse one.
  if (GetVersion() >= acR13) ExportObjects();
  ExportEndOfFile(HandSeed);
  Buffered.Flush();
  DoProgress(psEnding, 100);
}

void TkvCADtoDXF::ExportEndOfFile(int64_t AHandSeedPosition) {
  WriteStr(0, "EOF");
  // A position of 0 or less means there is no seed to fill in.
  if (AHandSeedPosition <= 0) return;
  const int64_t End = FStream->GetPosition();
  FStream->Seek(AHandSeedPosition, TSeekOrigin::soBeginning);
  char Buf[24];
  // The fixed width of 16 digits lets the group overwrite bytes already in the file without moving
  // what follows: a next handle of 0x2A5 is written as 00000000000002A5. It is taken after the
  // sections, so it lies beyond the handles they used.
  std::snprintf(Buf, sizeof Buf, "%016llX", static_cast<unsigned long long>(GetNextHandle()));
  WriteStr(5, Buf);
  // Back to the end, so that the stream is left after EOF and not in the header.
  FStream->Seek(End, TSeekOrigin::soBeginning);
}

void TkvCADtoDXF::CollectExportNames() {
  FBlockNames.clear();
  EnumBlocks(
      0, [this](TkvDXFBlock* B, const std::string& N, int32_t, int32_t) { FBlockNames[B] = N; });
  FAppNames.clear();
  // Images written as OLE frames need a class declared before the first entity: they are
  // found now.
  FContentOleByImage = false;
  // Once one such entity is found the flag stays set, and later calls return at once.
  auto Ole = [this](TkvDXFEntity* E) {
    if (FContentOleByImage || GetVersion() < acR13) return;
    if (auto* I = EntityCast<TkvDXFImageEnt>(E); I && (E->GetEntType() & 0x7F) == ceImageEnt) {
      StampImageExportInfo(I);
      const TPicture* P = I->GetPicture();
      FContentOleByImage = P && P->GetGraphic() && GetImageExportMode(I) == 1;
    } else if (EntityCast<TkvCADFill>(E)) {
      // A fill becomes a definition-less image lying straight.
      FContentOleByImage = GetExportImageFileIndex() < 0 || GetConverImageToOLE();
    }
  };
  TkvCADExtendedData D;
  // Adds the application names (group 1001) of an entity's extended data to FAppNames, each once
  // and in order of first appearance. D is shared between calls to save allocations, so it is
  // cleared first.
  auto Note = [this, &D](TkvDXFEntity* E) {
    D.ClearData();
    if (!E->GetExtData(&D)) return;
    for (int32_t I = 0; I < D.GetDataCount(); ++I) {
      if (D.GetDataCode(I) != 1001) continue;
      const std::string N = D.GetDataString(I);
      if (!N.empty() && std::find(FAppNames.begin(), FAppNames.end(), N) == FAppNames.end())
        FAppNames.push_back(N);
    }
  };
  TkvDXFConverter* Doc = GetConverter();
  if (TkvDXFGroup* Blocks = Doc->GetSection(csBlocks))
    for (TkvDXFEntity* B : *Blocks) {
      if (!GetXDataAppName().empty()) Note(B);
      for (int32_t I = 0, N = B->GetCount(); I < N; ++I) {
        // Asks for the entity eight places ahead while this one is handled. Near the end the index
        // passes the count: with 10 entities, I = 2 already asks for index 10.
        PrefetchEntity(B, I + 8);
        TkvDXFEntity* E = B->GetEntity(I);
        if (!E) continue;
        Note(E);
        Ole(E);
        // Entities held by an insert can carry names of their own; just this one level is
        // searched.
        if (E->IsInsert())
          for (int32_t K = 0, M = E->GetCount(); K < M; ++K)
            if (TkvDXFEntity* A = E->GetEntity(K)) Note(A);
      }
    }
  if (TkvDXFGroup* Styles = Doc->GetSection(csStyles))
    if (GetVersion() >= acR14)
      for (TkvDXFEntity* S : *Styles)
        Note(S);
}

// ---- CLASSES ----

namespace {

struct TClassRow {
  const char* Record;
  const char* Class;
  const char* App;
  int32_t Proxy;
  bool IsEntity;
};

} // namespace

void TkvCADtoDXF::ExportClasses() {
  if (GetVersion() < acR13) return;
  TkvDXFConverter* Doc = GetConverter();
  BeginSection("CLASSES");
  // Writes one class record. For IMAGE that is 1 IMAGE, 2 AcDbRasterImage, 3 ISM, 90 2175, 280 0
  // and 281 1, with the instance count in 91 from R2004 on.
  auto Row = [this](const TClassRow& R, int32_t ACount) {
    WriteStr(0, "CLASS");
    WriteStr(1, R.Record);
    WriteStr(2, std::string("AcDb") + R.Class);
    WriteStr(3, R.App);
    WriteInt(90, R.Proxy);
    if (GetVersion() >= acR2004) WriteInt(91, ACount);
    WriteInt(280, 0);
    WriteInt(281, R.IsEntity ? 1 : 0);
  };
  // These are declared whether or not the document uses them, with a count of 1.
  static const TClassRow Always[] = {
      {"IMAGE", "RasterImage", "ISM", 2175, true},
      {"IMAGEDEF", "RasterImageDef", "ISM", 0, false},
      {"WIPEOUT", "Wipeout", "\"WipeOut\"", 2175, true},
      {"WIPEOUTVARIABLES", "WipeoutVariables", "\"WipeOut\"", 0, false},
      {"MPOLYGON", "MPolygon", "\"AcMPolygonObj15\"", 3071, true}};
  for (const TClassRow& R : Always)
    Row(R, 1);
  if (const int32_t Styles = Doc->GetCount(csTableStyles); Styles > 0) {
    Row({"TABLESTYLE", "TableStyle", "ObjectDBX Classes", 2047, false}, Styles);
    Row({"ACAD_TABLE", "Table", "ObjectDBX Classes", 1025, true}, 1);
  }
  TkvDXFGroup* Objects = Doc->GetSection(csObjects);
  TkvDXFEntity* Root = Objects ? Objects->FindEntByName("DICTIONARY") : nullptr;
  if (Root && Root->FindEntByName("ACAD_PLOTSETTINGS")) {
    // Root is found through Objects, so a non-null Root means Objects can be used here without a
    // test.
    const TkvDXFEntity* Plots = Objects->FindEntByName("PLOTSETTINGS");
    Row({"PLOTSETTINGS", "PlotSettings", "ObjectDBX Classes", 0, false},
        Plots ? Plots->GetCount() : 0);
  }
  if (Root && Root->FindEntByName("ACAD_IMAGE_VARS"))
    Row({"RASTERVARIABLES", "RasterVariables", "ISM", 0, false}, 1);
  if (FContentOleByImage) Row({"DICTIONARYVAR", "DictionaryVar", "ObjectDBX Classes", 0, false}, 1);
  EndSection();
}
