// ACAD_PROXY_ENTITY, SURFACE and MESH records: their proxy graphics decoded from the bit stream.
#include <cstring>
#include <string>

#include "foundation/kvCodePageIndexes.h"
#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/DXFObjectEntity.h"
#include "model/entities/Text.h"
#include "model/kvEntitySupportEntities.h"
#include "platform/Text.h"
#include "readers/cad/dwg/DWGBodies.h"
#include "readers/cad/dwg/DWGReader.h"

// ---- the proxy-graphics reader ----

TDWGProxyReader::TDWGProxyReader(TdwgBitCursor* APos, TkvDWGVersion AVersion)
    : FPos(APos), FStack(APos->GetPosition()), FVersion(AVersion) {}

void TDWGProxyReader::Skip(int64_t ACount) {
  if (ACount < 0) FPos->CheckCount(-1, 8); // raises: a negative skip is corrupt data
  // The count is checked as 8-bit items before it is multiplied, so a huge value is caught before
  // it turns into a bit distance.
  FPos->Skip(uint64_t(FPos->CheckCount(ACount, 8)) * 8);
}

void TDWGProxyReader::ReadAlignedString(std::string& AText) {
  AText.clear();
  size_t N = 0;
  for (;;) {
    const uint8_t B = FPos->ReadRC();
    ++N;
    if (B == 0) break;
    AText.push_back(char(B));
  }
  // The terminator counts towards the padding to 4 bytes: "ABC" takes 4 bytes and skips none,
  // "ABCD" takes 5 and skips 3.
  if (N % 4 != 0) Skip(int64_t(4 - N % 4));
}

void TDWGProxyReader::ReadString(std::string& AText) {
  AText.clear();
  const int16_t L = FPos->ReadRS();
  if (FVersion < acR2007) {
    // The code page byte is read before the length is tested, since it is present for an empty
    // string too and would otherwise shift all that follows.
    const uint8_t Page = FPos->ReadRC();
    if (L < 1) return;
    const std::vector<uint8_t> Bytes = FPos->ReadBytes(L);
    const auto CP = uint32_t(DWGCodePageIndexToCP(Page, int32_t(GetACP())));
    std::string_view Raw(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
    // Text that the record's own code page cannot convert is tried once more with the system's.
    if (!CodePageToUtf8(Raw, CP, AText)) CodePageToUtf8(Raw, GetACP(), AText);
    return;
  }
  if (L < 1) return;
  // From R2007 the length counts 16-bit units; it is checked against the data before the string is
  // allocated.
  std::u16string W(FPos->CheckCount(L, 16), u'\0');
  for (char16_t& C : W)
    C = char16_t(FPos->ReadRS());
  AText = Utf16ToUtf8(W);
}

int64_t TDWGProxyReader::ReadInt64() {
  // The low half comes first. Separate statements fix the read order, and the unsigned casts keep
  // a low half of 0xFFFFFFFF from spreading its sign into the high half.
  const uint32_t Low = uint32_t(FPos->ReadRL());
  const uint32_t High = uint32_t(FPos->ReadRL());
  return int64_t(uint64_t(High) << 32 | Low);
}

void TDWGProxyReader::ReadBytes(void* ABuffer, int64_t ACount) {
  const std::vector<uint8_t> Bytes = FPos->ReadBytes(ACount);
  // The caller's buffer must have room for ACount bytes; an empty read leaves it untouched.
  if (!Bytes.empty()) std::memcpy(ABuffer, Bytes.data(), Bytes.size());
}

size_t TDWGProxyReader::CheckCount(int64_t ACount, size_t AItemSize) {
  // An item size of 0 counts as one byte, so the count is still bounded by the data left.
  return FPos->CheckCount(ACount, 8 * uint64_t(AItemSize == 0 ? 1 : AItemSize));
}

// ---- proxies ----

namespace {

// The style of a text drawn by proxy graphics: by its font file, then by that name without
// extension, else STANDARD.
TkvDXFEntity* DWGProxyTextStyle(TdwgReader& AReader, TkvDXFText& AText) {
  const std::string Font = AText.GetWinFont() ? AText.GetOwnFontName() : AText.GetSHXFont();
  if (TkvDXFEntity* S = AReader.StyleByFont(Font)) return S;
  // A font "romans.shx" is looked up a second time as "romans".
  const size_t Dot = Font.rfind('.');
  if (Dot != std::string::npos)
    if (TkvDXFEntity* S = AReader.StyleByFont(Font.substr(0, Dot))) return S;
  return AReader.Conv()->StyleByName("STANDARD");
}

} // namespace

// Decodes the graphics into FList and FProps, which wait there for ResolveLinks, and leaves the
// cursor behind them.
void TdwgProxy::SkipGraphics(TdwgBitCursor& C) {
  const uint64_t Bytes = Version() >= acR2010 ? C.ReadBLL() : uint32_t(C.ReadRL());
  // Comparing in bytes before the multiplication below keeps Bytes * 8 from overflowing.
  if (Bytes > C.GetBitsLeft() / 8) C.Skip(C.GetBitsLeft() + 1); // raises
  const uint64_t End = C.GetPosition() + Bytes * 8;
  // The decoder stays inside the graphics; what follows them is read from their end.
  TdwgBitCursor G = C;
  G.SetEnd(End);
  TDWGProxyReader R(&G, Version());
  ReadProxyGraphics(FList, FProps, FReader->Conv(), R);
  C.SetPosition(End);
}

void TdwgProxy::ResolveLinks() {
  TdwgUndefinedEntity::ResolveLinks();
  TkvDXFEntity* P = FEntity;
  if (!P) return;
  TkvDXFConverter* Conv = FReader->Conv();
  TkvDXFGroup* LayersTable = Conv->GetSection(csLayers);
  TkvDXFGroup* LTypesTable = Conv->GetSection(csLTypes);
  const int32_t Layers = LayersTable ? LayersTable->GetCount() : 0;
  // A missing table counts as empty. This count is also the modulus for line types below: with 5
  // of them, index 4 gives (4 + 2) % 5 = 1, and -4 gives -2, then 3.
  const int32_t LTypes = LTypesTable ? LTypesTable->GetCount() : 0;
  for (size_t I = 0; I < FList.size() && I < FProps.size(); ++I) {
    TkvDXFEntity* E = FList[I].get();
    const TkvProxyEntityProps& Props = FProps[I];
    E->SetVisibility(FVisibility);
    E->SetLineTypeScale(FLineTypeScale);
    TkvColorCAD Color = P->GetColorCAD();
    // The proxy's own colour stands unless the graphics set one.
    if (Props.Color > 0) GetProxyColorCAD(Props, Color);
    E->SetColorCAD(Color);
    // A layer index outside the table gives the proxy's layer.
    if (Props.LayerIndex < 0 || Props.LayerIndex >= Layers) {
      if (auto* O = dynamic_cast<TkvDXFObjectEntity*>(P)) E->SetLayer(O->GetLayerRef());
    } else
      E->SetLayer(LayersTable->GetEntity(Props.LayerIndex));
    // Line types wrap around a table that has any.
    if (LTypes > 0)
      E->SetLineType(
          LTypesTable->GetEntity(((Props.LineTypeIndex + 2) % LTypes + LTypes) % LTypes));
    if (auto* T = dynamic_cast<TkvDXFText*>(E))
      T->SetStyleWithoutNotify(DWGProxyTextStyle(*FReader, *T));
    // Ownership passes to the proxy entity here, so this comes after the last use of the list
    // entry, which is null from now on.
    P->AddEntity(std::move(FList[I]));
  }
  FList.clear();
  FProps.clear();
}

// ---- MESH ----

void TdwgMesh::ReadEntityData(TdwgBitCursor& C) {
  // Unused, but these three must be read to reach the vertex count.
  C.ReadBS(); // version
  C.ReadB();  // blend crease
  C.ReadBL(); // subdivision level
  // A bit-coded double takes at least 2 bits, so a vertex needs at least 6; a count that the
  // remaining bits cannot hold is caught before memory is reserved. The face list uses 2 bits per
  // number likewise.
  const size_t Vertices = C.CheckCount(C.ReadBL(), 6);
  FVertexArray.SetCapacity(int32_t(Vertices));
  for (size_t I = 0; I < Vertices; ++I)
    FVertexArray.Add(C.Read3BD());
  const size_t Faces = C.CheckCount(C.ReadBL(), 2);
  FFaceIndex.SetCapacity(int32_t(Faces));
  for (size_t I = 0; I < Faces; ++I)
    FFaceIndex.Add(C.ReadBL());
  SkipBySize(C);
}

void TdwgMesh::ResolveLinks() {
  TdwgProxy::ResolveLinks();
  // The entity is tested again because the base method accepts a record without one.
  if (FEntity) AddMeshFaces(FEntity, FVertexArray, FFaceIndex);
}
