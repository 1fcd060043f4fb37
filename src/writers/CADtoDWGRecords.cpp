// The DWG writer's record frame: created elements, handles, the common object and entity data,
// extended data, the handle stream, the end of a record and the object map; the entity dispatch.
#include <algorithm>
#include <cmath>

#include "formats/dwg/DWGEntityCommonRecord.h"
#include "formats/dwg/DWGExtendedDataRecord.h"
#include "formats/dwg/DWGObjectCommonRecord.h"
#include "formats/dwg/DWGObjectFrameRecord.h"
#include "formats/dwg/DWGObjectMapRecord.h"
#include "formats/dwg/kvDWGHelpers.h"
#include "foundation/ExtData.h"
#include "foundation/kvStringListsPointers.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "model/Viewport.h"
#include "model/entities/ImageEnt.h"
#include "model/entities/MText.h"
#include "model/entities/Point.h"
#include "model/entities/Polyline.h"
#include "model/entities/Vertex.h"
#include "platform/ScopeExit.h"
#include "platform/Text.h"
#include "render/CADImage.h"
#include "writers/CADtoDWG.h"
#include "writers/DWGRecordWriteIO.h"
#include "writers/WriterKinds.h"

// ---- created elements

bool TkvDWGCreatedElements::Less(const TkvDWGCreatedElement& A,
                                 const TkvDWGCreatedElement& B) const {
  // Only the field of the current key is compared. Sorting, inserting and searching all go through
  // this one order, and two elements count as equal when neither is less.
  switch (FSortBy) {
  case seHandle:
    return A.Handle < B.Handle;
  case seLocation:
    return A.Location < B.Location;
  case seDWGObjCode:
    return A.DWGObjCode < B.DWGObjCode;
  case seOwnerHandle:
    return A.OwnerHandle < B.OwnerHandle;
  case seName:
    return Utf8CompareText(A.Name, B.Name) < 0;
  }
  // Reached only with a key not listed above. Then no element is less than another, so a stable
  // sort leaves the list as it is.
  return false;
}

// Elements with equal keys keep the order they had under the previous key. That order depends on
// earlier lookups, so code that needs handles in sequence must sort for itself, as
// WriteNamedObjects does.
void TkvDWGCreatedElements::Sort() {
  std::stable_sort(FElements.begin(), FElements.end(),
                   [this](const auto& A, const auto& B) { return Less(A, B); });
  FSorted = true;
}

void TkvDWGCreatedElements::SetSortBy(TkvSortElemBy Value) {
  if (Value == FSortBy) return;
  FSortBy = Value;
  // A list not yet sorted is left alone; Find sorts it when an order is first needed.
  if (FSorted) Sort();
}

// Valid only while the list is sorted by the current key. The result equals the count when every
// element is less than AKey.
int32_t TkvDWGCreatedElements::LowerBound(const TkvDWGCreatedElement& AKey) const {
  auto It = std::lower_bound(FElements.begin(), FElements.end(), AKey,
                             [this](const auto& A, const auto& B) { return Less(A, B); });
  return int32_t(It - FElements.begin());
}

// Looking something up may sort the whole list by another key, so an index obtained earlier no
// longer names the same element. The template needs only the field of AKey filled in. The result
// is the first of the equal elements, or -1.
int32_t TkvDWGCreatedElements::Find(TkvSortElemBy AKey, const TkvDWGCreatedElement& ATemplate) {
  SetSortBy(AKey);
  if (!FSorted) Sort();
  const int32_t I = LowerBound(ATemplate);
  // The lower bound already ensures that the element is not less than the template. If the
  // template is not less than the element either, the two are equal.
  if (I >= Count() || Less(ATemplate, FElements[I])) return -1;
  return I;
}

// With FFindBeforeAdd an element whose handle is already present is not added, and the index of
// the existing one is returned. In both branches the key is the handle afterwards, so the
// insertion below uses handle order.
int32_t TkvDWGCreatedElements::AddElement(TkvDWGCreatedElement AValue) {
  if (FFindBeforeAdd) {
    if (const int32_t I = IndexOfHandle(AValue.Handle); I >= 0) return I;
  } else
    SetSortBy(seHandle);
  // An unsorted list simply grows at its end, and the cost of ordering it is left to the first
  // lookup.
  if (!FSorted) {
    FElements.push_back(std::move(AValue));
    return Count() - 1;
  }
  // Sorted: after the equal ones, so that elements of one handle keep their order.
  auto It = std::upper_bound(FElements.begin(), FElements.end(), AValue,
                             [this](const auto& A, const auto& B) { return Less(A, B); });
  return int32_t(FElements.insert(It, std::move(AValue)) - FElements.begin());
}

int32_t TkvDWGCreatedElements::AddElement(uint64_t AHandle, int32_t ALocation, uint16_t ADWGObjCode,
                                          const std::string& AName, uint64_t AOwnerHandle,
                                          int32_t ASize) {
  TkvDWGCreatedElement E;
  E.Handle = AHandle;
  E.Location = ALocation;
  E.DWGObjCode = ADWGObjCode;
  E.Name = AName;
  E.OwnerHandle = AOwnerHandle;
  E.Size = ASize;
  return AddElement(std::move(E));
}

// T is a template for the search. Its other fields keep their defaults, which is harmless because
// Less reads only the key's field. The three lookups that follow work the same way.
int32_t TkvDWGCreatedElements::IndexOfHandle(uint64_t AHandle) {
  TkvDWGCreatedElement T;
  T.Handle = AHandle;
  return Find(seHandle, T);
}

int32_t TkvDWGCreatedElements::IndexOfOwner(uint64_t AOwnerHandle) {
  TkvDWGCreatedElement T;
  T.OwnerHandle = AOwnerHandle;
  return Find(seOwnerHandle, T);
}

int32_t TkvDWGCreatedElements::IndexOfName(const std::string& AName) {
  TkvDWGCreatedElement T;
  T.Name = AName;
  return Find(seName, T);
}

int32_t TkvDWGCreatedElements::IndexOfCode(uint16_t ACode) {
  TkvDWGCreatedElement T;
  T.DWGObjCode = ACode;
  return Find(seDWGObjCode, T);
}

// Sorting by code puts equal codes side by side, so the first index and a count describe them all.
// With codes 42, 42, 50 a search for 42 sets AIndex to 0 and returns 2; without a match AIndex is
// -1 and the result 0. The range holds until a lookup by another key.
int32_t TkvDWGCreatedElements::CountOfCode(uint16_t ACode, int32_t& AIndex) {
  AIndex = IndexOfCode(ACode);
  if (AIndex < 0) return 0;
  int32_t N = 0;
  while (AIndex + N < Count() && FElements[AIndex + N].DWGObjCode == ACode)
    ++N;
  return N;
}

int32_t TkvDWGCreatedElements::CountOfName(const std::string& AName, int32_t& AIndex) {
  AIndex = IndexOfName(AName);
  if (AIndex < 0) return 0;
  int32_t N = 0;
  // The run ends at the first name that differs. This relies on Utf8SameText treating as equal the
  // same names as the comparison used for sorting.
  while (AIndex + N < Count() && Utf8SameText(FElements[AIndex + N].Name, AName))
    ++N;
  return N;
}

// ---- the records written

void TkvDWGObjectMap::SortByHandle() {
  // A map already in order costs nothing here, so each search can call this first.
  if (FSorted) return;
  // Records lie in the objects section in the order they were added: equal handles (the writer
  // never adds two) keep that order without a stable sort's buffer.
  std::sort(FEntries.begin(), FEntries.end(), [](const auto& A, const auto& B) {
    return A.Handle != B.Handle ? A.Handle < B.Handle : A.Location < B.Location;
  });
  FSorted = true;
}

// Sorts if necessary and then searches by halves, so indices found before further entries were
// added may no longer fit. An unknown handle gives -1.
int32_t TkvDWGObjectMap::IndexOfHandle(uint64_t AHandle) {
  SortByHandle();
  auto It = std::lower_bound(FEntries.begin(), FEntries.end(), AHandle,
                             [](const auto& E, uint64_t H) { return E.Handle < H; });
  return It != FEntries.end() && It->Handle == AHandle ? int32_t(It - FEntries.begin()) : -1;
}

// ---- handles

int32_t TkvCADtoDWG::AddCreatedElement(const std::string& AName, uint64_t AOwnerHandle,
                                       uint64_t AHandle, uint16_t ADWGObjCode) {
  // Passing 0 requests a new handle. The result is an index and not the handle, and it should be
  // used before the list is sorted by another key; PrepareCreatedElements reads the root's handle
  // that way at once.
  if (AHandle == 0) AHandle = GetNextHandle();
  return FCreatedElements.AddElement(AHandle, -1, ADWGObjCode, AName, AOwnerHandle, 0);
}

// Finds the handle of an element by its code and, if given, its name. Without a name the first
// element of that code is taken; if nothing fits the result is 0.
uint64_t TkvCADtoDWG::CreatedHandle(uint16_t ACode, const std::string& AName) {
  int32_t First = -1;
  const int32_t N = FCreatedElements.CountOfCode(ACode, First);
  if (N == 1 && AName.empty()) return FCreatedElements.GetElement(First).Handle;
  // When no element has the code, First is -1 and the loop does not run. Names are compared in
  // place, without a lookup by name, so the range from CountOfCode stays valid.
  for (int32_t I = First; I >= 0 && I < First + N; ++I)
    if (AName.empty() || Utf8SameText(FCreatedElements.GetElement(I).Name, AName))
      return FCreatedElements.GetElement(I).Handle;
  return 0;
}

// An entity that is written as a group has no record of its own, so the handle of its first or
// last member answers for it. Members may be groups themselves, hence the recursion. A null entity
// gives 0.
uint64_t TkvCADtoDWG::HandleOf(TkvDXFEntity* AEntity, bool AAllocate, bool AFirstRecord) {
  if (!AEntity) return 0;
  if (AEntity->IsGroupNeeded() && PrepareGroup(AEntity)) {
    TkvDXFGroup* G = AEntity->GetGroup();
    // The raised depth tells the inner call that it deals with a group member, whose new handle is
    // then not listed in FEntitiesWithAddedHandles. The scope exit restores it even when an
    // exception passes through.
    ++FGroupDepth;
    TScopeExit Back([this] { --FGroupDepth; });
    return HandleOf(G->GetEntity(AFirstRecord ? 0 : G->GetCount() - 1), AAllocate, AFirstRecord);
  }
  uint64_t H = AEntity->GetHandle();
  // Without AAllocate an entity that has no handle gives 0 and is left unchanged. With it, the new
  // handle is stored in the entity, so later calls return the same one.
  if (H == 0 && AAllocate) {
    H = GetNextHandle();
    AEntity->SetHandle(H);
    if (FGroupDepth == 0) FEntitiesWithAddedHandles.push_back(AEntity);
  }
  return H;
}

// ExportEntity gives a new handle to the second holder of a repeated one. A link that still names
// the old handle is led to the new one if the kind fits: if a circle's 2A was replaced by 310, a
// link to a circle 2A yields 310. ceEntity accepts any kind. Other links go to the base class.
uint64_t TkvCADtoDWG::WrittenLinkHandle(uint64_t AHandle, uint8_t AKind) {
  for (const auto& [E, Old] : FReplacedHandles)
    if (Old == AHandle && (AKind == ceEntity || (E->GetEntType() & 0x7F) == AKind))
      return E->GetHandle();
  return TkvCADDirectExport::WrittenLinkHandle(AHandle, AKind);
}

uint64_t TkvCADtoDWG::TableHandle(int32_t ASection, uint16_t AControlCode) {
  (void)ASection;
  // The control code alone identifies the table's control, so the section plays no part.
  return CreatedHandle(AControlCode);
}

uint64_t TkvCADtoDWG::GetSpaceBlockHandle(bool AIsPaper) {
  // H is a reference to the member, so whatever is found or allocated below is remembered. The
  // header and the layout records must name the same block, also when the handle was made up for a
  // missing one.
  uint64_t& H = AIsPaper ? FPaperSpaceHandle : FModelSpaceHandle;
  if (H) return H;
  TkvDXFLayout* L = AIsPaper ? GetPaperSpaceLayout() : GetCADImage()->GetLayout(0);
  TkvDXFBlock* B = L ? L->GetPaperSpaceBlock() : nullptr;
  H = B ? BlockRecordHandle(B) : 0;
  if (!H) H = GetNextHandle();
  return H;
}

// The result is the handle of the block's record, not that of the block itself, and 0 when there
// is no block or no record.
uint64_t TkvCADtoDWG::BlockRecordHandle(TkvDXFBlock* ABlock) {
  TkvDXFEntity* R = ABlock ? ABlock->GetBlockRecord() : nullptr;
  return R ? HandleOf(R) : 0;
}

// Asks for the first record of the following entity, since that is what comes next when the
// neighbour is written as several. In a group of 3, index 2 has no successor and gives 0.
uint64_t TkvCADtoDWG::GetNextGroupHandle(TkvDXFGroup* AGroup, int32_t AIndex) {
  if (!AGroup || AIndex + 1 >= AGroup->GetCount() || AIndex + 1 < 0) return 0;
  return HandleOf(AGroup->GetEntity(AIndex + 1), true, true);
}

// The counterpart asks for the last record of the preceding entity. Index 0 has no predecessor and
// gives 0.
uint64_t TkvCADtoDWG::GetPrevGroupHandle(TkvDXFGroup* AGroup, int32_t AIndex) {
  if (!AGroup || AIndex - 1 < 0 || AIndex - 1 >= AGroup->GetCount()) return 0;
  return HandleOf(AGroup->GetEntity(AIndex - 1), true, false);
}

int32_t TkvCADtoDWG::ConvertLineWeight(double AWidth) const {
  return LineWeightToDWGIndex(AWidth);
}

// Turns the writer's own class codes into the numbers given by WriteClassesSection, and the
// placeholder code into a plain point. Other codes pass through unchanged. A class that was not
// registered gives 0.
uint16_t TkvCADtoDWG::GetDWGObjectType(uint16_t ACode) const {
  switch (ACode) {
  case dtClassMPolygon:
  case dtClassFlatHatch:
    return ClassNumber("MPOLYGON");
  case dtClassWipeout:
    return ClassNumber("WIPEOUT");
  case dtClassImage:
    return ClassNumber("IMAGE");
  case dtClassImageDef:
    return ClassNumber("IMAGEDEF");
  case dtClassRasterVariables:
    return ClassNumber("RASTERVARIABLES");
  case dtPlaceholderPoint:
    return dtPointEntity;
  default:
    return ACode;
  }
}

// ---- created elements at the start of an export

void TkvCADtoDWG::PrepareCreatedElements() {
  // Everything is registered anew for each export, before any record is written, so that records
  // can refer to dictionaries and controls that follow later in the file.
  FCreatedElements.Clear();
  FCreatedElements.SetSortBy(seHandle);
  TkvDXFConverter* Doc = GetConverter();
  AddCreatedElement("APPID", 0, 0, dtAppIDControl);
  AddCreatedElement("UCS", 0, 0, dtUCSControl);
  AddCreatedElement("VIEW", 0, 0, dtViewControl);
  AddCreatedElement("VIEWPORT ENTITY CONTROL", 0, 0, dtVPEntHdrControl);
  // The controls of the tables the document has: the table's own handle when it has one.
  const std::pair<TConvSection, uint16_t> Tables[] = {
      {csBlockRecords, dtBlockControl}, {csLayers, dtLayerControl},
      {csStyles, dtStyleControl},       {csLTypes, dtLTypeControl},
      {csVPorts, dtVPortControl},       {csDimStyles, dtDimStyleControl}};
  std::unordered_set<uint64_t> Taken;
  for (const auto& [Section, Code] : Tables) {
    TkvDXFGroup* T = Doc->GetSection(Section);
    uint64_t H = T ? T->GetHandle() : 0;
    // A table handle is used only once. If two tables both claim handle 5, the first keeps it and
    // the second falls back to 0, which makes AddCreatedElement take a new one. The next test does
    // the same for a handle an element registered earlier already has.
    if (H != 0 && !Taken.insert(H).second) H = 0;
    if (H != 0 && FCreatedElements.IndexOfHandle(H) >= 0) H = 0;
    AddCreatedElement(T ? T->GetName() : std::string(), 0, H, Code);
  }
  static const char* const Dictionaries[] = {
      "ACAD_GROUP",     "ACAD_MATERIAL",          "ACAD_MLINESTYLE",   "ACAD_LAYOUT",
      "ACAD_SCALELIST", "AcDbVariableDictionary", "ACAD_MLEADERSTYLE", "ACAD_WIPEOUT_VARS",
      "DWGPROPS",       "ACAD_IMAGE_DICT"};
  // The root comes first because its handle is the owner of the elements that follow. It is read
  // right away, while the returned index still fits.
  const int32_t Root = AddCreatedElement("DICTIONARY (NAMED OBJECTS)", 0, 0, dtDictionary);
  const uint64_t RootHandle = FCreatedElements.GetElement(Root).Handle;
  for (const char* Name : Dictionaries)
    AddCreatedElement(Name, RootHandle, 0, dtDictionary);
  // Registered under the object's own handle, since the raster variables record itself is what the
  // dictionary entry will point to.
  if (TkvDXFGroup* Objects = Doc->GetSection(csObjects))
    if (TkvDXFEntity* Raster = Objects->FindEntByName("RASTERVARIABLES"))
      AddCreatedElement("ACAD_IMAGE_VARS", RootHandle, HandleOf(Raster), dtDictionary);
  TkvDXFLayout* Main = GetPaperSpaceLayout();
  // Keeps a drawing without paper space supplied with a layout handle, which WriteNamedObjects
  // looks up by this name.
  if (!Main) AddCreatedElement("Layout1", RootHandle, 0, dtLayout);
  // Registers a viewport entity header owned by the viewport. Location is no file position here: 1
  // marks a viewport whose ID is 1, and others get -1.
  auto Header = [&](TkvDXFViewport* V) {
    const uint64_t VH = HandleOf(V);
    TkvDWGCreatedElement E;
    E.Handle = GetNextHandle();
    E.OwnerHandle = VH;
    E.Location = V->GetThisID() == 1 ? 1 : -1;
    E.DWGObjCode = dtVPEntHdr;
    E.Name = "*VPORT";
    FCreatedElements.AddElement(E);
  };
  // Layout 0, model space, is left out. Layouts without a block or without a viewport in it get no
  // header.
  for (int32_t I = 1, N = GetCADImage()->GetLayoutsCount(); I < N; ++I) {
    TkvDXFLayout* L = GetCADImage()->GetLayout(I);
    TkvDXFBlock* B = L ? L->GetPaperSpaceBlock() : nullptr;
    if (!B) continue;
    TkvDXFViewport* First = nullptr;
    for (int32_t K = 0; K < B->GetCount() && !First; ++K)
      First = EntityCast<TkvDXFViewport>(B->GetEntity(K));
    if (!First) continue;
    // A first viewport with ID 1 is used as it is. Otherwise only the main layout receives an
    // extra viewport, and only once per FAddedViewPort.
    if (First->GetThisID() == 1)
      Header(First);
    else if (L == Main && !FAddedViewPort) {
      FAddedViewPort = CreatePaperSpaceViewport(L, GetNextHandle());
      FAddedViewPortLayout = L;
      TkvDXFViewport* V = FAddedViewPort.get();
      // Position 0 makes the added viewport the first in its block, which is where
      // WriteLayoutRecord looks for the layout's viewport.
      B->InsertEntity(0, TkvEntityPtr<>(FAddedViewPort.release()));
      FAddedViewPort.reset(V);
      Header(V);
    }
  }
}

// ---- the record frame

namespace {

// The item I of AData as its code's kind of value holds it; false for an item of no kind, or
// whose value is not of its code's kind.
bool EEDItemOf(const TkvCADExtendedData& AData, int32_t I, TdwgEEDItemFields& F) {
  // The stored code is relative to 1000, so 1040 becomes 40. The kind that belongs to the code is
  // then checked against the type of the value; on a mismatch the caller drops the item.
  F.Code = AData.GetDataCode(I) - 1000;
  const TdwgEEDKind K = EEDKindOf(F.Code);
  switch (AData.GetDataType(I)) {
  case edtString:
    F.Text = AData.GetDataString(I);
    // For a brace item an opening brace is written as 0 and any other text as 1.
    F.Int = F.Text == "{" ? 0 : 1;
    return K == TdwgEEDKind::Text || K == TdwgEEDKind::Brace;
  case edtByte:
    F.Int = AData.GetDataByte(I);
    // Integers are accepted for both integer kinds whatever width they were stored with; the
    // item's code decides how they are written.
    return K == TdwgEEDKind::Brace || K == TdwgEEDKind::Int16 || K == TdwgEEDKind::Int32;
  case edtInt16:
    F.Int = AData.GetDataInt16(I);
    return K == TdwgEEDKind::Int16 || K == TdwgEEDKind::Int32;
  case edtInt:
    F.Int = AData.GetDataInt(I);
    return K == TdwgEEDKind::Int16 || K == TdwgEEDKind::Int32;
  case edtInt64: {
    // The most significant byte first.
    const uint64_t V = uint64_t(AData.GetDataInt64(I));
    F.Bytes.resize(8);
    // Byte 0 takes the top 8 bits: the value 2A hex becomes seven zero bytes followed by 2A.
    for (int B = 0; B < 8; ++B)
      F.Bytes[size_t(B)] = uint8_t(V >> ((7 - B) * 8));
    return K == TdwgEEDKind::Handle;
  }
  case edtSingle:
    F.Real = AData.GetDataSingle(I);
    return K == TdwgEEDKind::Real;
  case edtDouble:
    F.Real = AData.GetDataDouble(I);
    return K == TdwgEEDKind::Real;
  case edtF2DPoint: {
    const TF2DPoint P = AData.GetDataPoint2D(I);
    F.Point = {P.X, P.Y, 0};
    return K == TdwgEEDKind::Point;
  }
  case edtF3DPoint:
    F.Point = AData.GetDataPoint(I);
    return K == TdwgEEDKind::Point;
  case edtBinary: {
    const uint8_t* B = AData.GetDataBinary(I);
    // The first byte of the data is their length: a leading 3 means that the 3 bytes after it are
    // copied. Null data give length 0, and then nothing is read past the pointer.
    F.Int = B ? B[0] : 0;
    if (F.Int) F.Bytes.assign(B + 1, B + 1 + F.Int);
    return K == TdwgEEDKind::Binary;
  }
  default:
    return false;
  }
}

} // namespace

void TkvCADtoDWG::WriteExtendedData(TkvDWGBits& ABits, TkvDXFEntity* AEntity) {
  TkvCADExtendedData D;
  // Viewports and SVG entities carry no extended data over, nor does an entity whose data do not
  // start with code 1001. The loop below takes its first item as an application name, so other
  // data would be misread.
  if (!AEntity || (AEntity->GetEntType() & 0x7F) == ceViewport ||
      AEntity->GetEntClass().EG == gtSVG || !AEntity->GetExtData(&D) || D.GetDataCount() == 0 ||
      D.GetDataCode(0) != 1001)
    D.ClearData();
  // R2000 records have no columns: they travel as extended data.
  if (auto* M = EntityCast<TkvDXFMText>(AEntity); M && (AEntity->GetEntType() & 0x7F) == ceMText)
    AddMTextColumnData(*M, D);
  TkvDWGRecordWriteIO IO(ABits, FCodePage);
  // One block per application, each under the APPID record of its name.
  int32_t I = 0;
  const int32_t N = D.GetDataCount();
  // Each turn starts at an application name and the inner loop stops at the next 1001, so the
  // following turn starts at a name again.
  while (I < N) {
    const std::string App = D.GetDataString(I++);
    uint64_t AppHandle = Utf8SameText(App, "ACAD") ? FACADXDataAppID : 0;
    if (!AppHandle) {
      const int32_t K = FCreatedElements.IndexOfName(App);
      // Elements of other kinds may bear the same name, a layer for instance. The run of equal
      // names is therefore searched for the one with the APPID code.
      for (int32_t J = K; J >= 0 && J < FCreatedElements.Count() &&
                          Utf8SameText(FCreatedElements.GetElement(J).Name, App);
           ++J)
        if (FCreatedElements.GetElement(J).DWGObjCode == dtAppID) {
          AppHandle = FCreatedElements.GetElement(J).Handle;
          break;
        }
    }
    TkvDWGBits Items;
    TkvDWGRecordWriteIO ItemsIO(Items, FCodePage);
    for (; I < N && D.GetDataCode(I) != 1001; ++I) {
      TdwgEEDItemFields F;
      if (EEDItemOf(D, I, F)) DescribeEEDItem(ItemsIO, F);
    }
    if (AppHandle == 0 || Items.Size() == 0 || Items.Size() > 0x7FFF) continue;
    TdwgEEDHeadFields Head{int32_t(Items.Size()), {AppHandle, 5}};
    DescribeEEDHead(IO, Head);
    ABits.WriteBytes(Items.Data(), Items.Size());
  }
  // A default head closes the list, and it is written even when there is no extended data at all.
  TdwgEEDHeadFields End;
  DescribeEEDHead(IO, End);
}

namespace {

// The values are 0 for by layer, also for an empty name, 1 for by block, 2 for continuous and 3
// for any other type. Only with 3 does WriteEntityHandles write a line type handle.
uint8_t LineTypeFlagsOfName(const std::string& N) {
  if (Utf8SameText(N, "BYBLOCK")) return 1;
  if (Utf8SameText(N, "CONTINUOUS")) return 2;
  if (Utf8SameText(N, "BYLAYER") || N.empty()) return 0;
  return 3;
}

} // namespace

// An entity without a line type gives 0, the same as by layer. Results are kept per line type
// object, so a type renamed after its first use would keep its old value.
uint8_t TkvCADtoDWG::LineTypeFlags(TkvDXFEntity* AEntity) {
  TkvDXFLineType* T = AEntity ? AEntity->GetLineType() : nullptr;
  if (!T) return 0;
  // A few line types serve every entity: their names are compared once.
  auto [It, New] = FLineTypeFlags.try_emplace(T, uint8_t(0));
  if (New) It->second = LineTypeFlagsOfName(T->GetName());
  return It->second;
}

// Writes the start of a record: type, provisional size, handle, extended data, then the common
// object or entity data. ALTypeFlags goes back to the caller, who must pass it to
// WriteEntityHandles so that flags and handles agree. The result is the bit position of the size.
int64_t TkvCADtoDWG::WriteObjectCommonData(uint16_t ACode, TkvDWGBits& ABits, uint8_t AEntMode,
                                           TkvDXFEntity* AEntity, int32_t ANumReactors,
                                           uint64_t AHandle, uint8_t& ALTypeFlags,
                                           TkvDXFEntity* ACommon) {
  ALTypeFlags = 0;
  // Nothing is written for this code, so the caller has no record to finish.
  if (ACode == dtUnused) return 0;
  TkvDWGRecordWriteIO IO(ABits, FCodePage);
  TdwgObjectTypeFields Type{GetDWGObjectType(ACode)};
  DescribeObjectType(IO, Type);
  const int64_t RLAt = ABits.Position();
  // The size in bits is set when the record is finished.
  TdwgObjectHeadFields Head{0xFFFFFFFF, {AHandle, 0}};
  DescribeObjectHead(IO, Head);
  WriteExtendedData(ABits, AEntity);
  // From mode 3 on the record is an object and not a drawn entity: only the reactor count follows.
  if (AEntMode >= 3) {
    TdwgObjectCommonFields Common;
    Common.ReactorsCount = ANumReactors;
    DescribeObjectCommon(IO, Common);
    return RLAt;
  }
  // The switch comes after the extended data on purpose: those belong to the entity itself, while
  // colour, line type, visibility and line weight come from ACommon. ExportEntity uses this for
  // polyline vertices.
  if (ACommon) AEntity = ACommon;
  TdwgEntityCommonFields F; // no graphics
  F.Mode = AEntMode;
  F.ReactorsCount = ANumReactors;
  if (AEntity) {
    F.Color = AEntity->GetColorCAD();
    F.LineTypeScale = AEntity->GetLineTypeScale();
    F.LTypeFlags = LineTypeFlags(AEntity);
    F.Invisibility = AEntity->GetVisibility() ? 0 : 1;
    F.LineWeight = uint8_t(ConvertLineWeight(AEntity->GetLineWeight()));
  }
  ALTypeFlags = F.LTypeFlags;
  DescribeEntityCommon(IO, F, [] {});
  return RLAt;
}

// The layer is searched in steps: the entity's own, its owner's, then the document's layer "0". If
// the document lacks that too, a created layer element of that name is used, and 0 results if
// there is none.
uint64_t TkvCADtoDWG::LayerHandleOf(TkvDXFEntity* AEntity, TkvDXFEntity* AOwner) {
  TkvDXFEntity* L = AEntity ? AEntity->GetLayer() : nullptr;
  if (!L && AOwner) L = AOwner->GetLayer();
  // Without a layer an entity is drawn as on layer "0" (in a block: as its insert), never on the
  // current layer, whose colour and state it would take.
  if (!L) {
    TkvDXFGroup* Layers = GetConverter()->GetSection(csLayers);
    if (Layers) L = Layers->FindEntByName("0");
    if (!L) return CreatedHandle(dtLayer, "0");
  }
  return HandleOf(L);
}

// Completes an entity's record with its handles. The mode and the neighbours' handles come from
// the export data, and ALTypeFlags must be the value WriteObjectCommonData returned for this
// record.
void TkvCADtoDWG::WriteEntityHandles(TkvDWGBits& ABits, TkvDXFEntity* AEntity,
                                     const TkvDirectExportData& AData, uint8_t ALTypeFlags,
                                     uint16_t ACode, uint64_t AHandle,
                                     const std::vector<TkvDWGHandle>& AExtra) {
  TdwgEntityHandleFields F;
  F.Mode = AData.EntMode;
  F.Owner.Handle = AData.OwnerHandle;
  F.Previous.Handle = AData.PrevEntHandle;
  F.Next.Handle = AData.NextEntHandle;
  F.Layer.Handle = LayerHandleOf(AEntity, AData.Owner);
  F.LTypeFlags = ALTypeFlags;
  if (ALTypeFlags == 3) {
    TkvDXFEntity* T = AData.Owner ? AData.Owner->GetLineType() : nullptr;
    if (!T && AEntity) T = AEntity->GetLineType();
    // Flag 3 has already been written into the record and promises a handle here, so a missing
    // line type cannot be passed over.
    RaiseIf(!T, "LType is nil");
    F.LineType.Handle = HandleOf(T);
  }
  StartHandleStream(ABits, ACode);
  TkvDWGRecordWriteIO IO(ABits, FCodePage);
  DescribeEntityHandles(IO, F);
  EndRecord(ABits, AExtra, ACode, AHandle, nullptr);
}

// The ending for objects, as WriteEntityHandles is for entities. The reactors in ACommon must be
// as many as the count given to WriteObjectCommonData.
void TkvCADtoDWG::FinishObjectRecord(TkvDWGBits& ABits, TdwgObjectHandleFields ACommon,
                                     const std::vector<TkvDWGHandle>& AHandles, uint16_t ACode,
                                     uint64_t AHandle, const TkvDWGBits* AMore) {
  StartHandleStream(ABits, ACode);
  TkvDWGRecordWriteIO IO(ABits, FCodePage);
  DescribeObjectHandles(IO, ACommon);
  EndRecord(ABits, AHandles, ACode, AHandle, AMore);
}

void TkvCADtoDWG::StartHandleStream(TkvDWGBits& ABits, uint16_t ACode) {
  // Stores the number of bits written so far in the size field, which marks where the handles
  // begin. It must run before the first of them is written. The field lies right behind the object
  // type, so its place follows from the type's bit count and ACode must be the code the record was
  // started with.
  ABits.UpdateRL(GetObjectTypeBitCount(GetDWGObjectType(ACode)), uint32_t(ABits.Position()));
}

void TkvCADtoDWG::EndRecord(TkvDWGBits& ABits, const std::vector<TkvDWGHandle>& AHandles,
                            uint16_t ACode, uint64_t AHandle, const TkvDWGBits* AMore) {
  TkvDWGRecordWriteIO IO(ABits, FCodePage);
  for (const TkvDWGHandle& H : AHandles)
    IO.H("", 0, H.Handle, H.Code);
  if (AMore) ABits.WriteBitsFrom(*AMore);
  ABits.GotoLastBit();
  // Both checks come before the objects section is touched, so a refused record leaves no bytes
  // and no map entry behind. Each handle can be written once per export.
  RaiseIf(AHandle == 0, "Handle is invalid");
  RaiseIf(!FWrittenHandles.Insert(AHandle), "Duplicated handle");
  // The size, the record, and the CRC-16 of both, straight into the objects section.
  TkvDWGBits Frame;
  TkvDWGRecordWriteIO FrameIO(Frame, FCodePage);
  TdwgObjectSizeFields Size{uint32_t(ABits.Size())};
  DescribeObjectSize(FrameIO, Size);
  std::vector<uint8_t>& Objects = FSections[8];
  // The start is noted before anything is added, as the map entry needs it and the CRC begins
  // there.
  const size_t At = Objects.size();
  Frame.AppendTo(Objects);
  ABits.AppendTo(Objects);
  // The data pointer is taken after the appends, which may have moved the buffer. With 2 bytes of
  // size and 40 of record the CRC covers 42 bytes. It is stored low byte first, so 1234 hex
  // becomes 34 12, and the map entry's length is 44.
  const uint16_t CRC = CalcCRC16(Objects.data() + At, 0xC0C1, Objects.size() - At);
  Objects.push_back(uint8_t(CRC));
  Objects.push_back(uint8_t(CRC >> 8));
  // The location is relative to the start of the objects section; WriteObjectMap adds the
  // section's offset.
  FObjectsMap.Add({AHandle, int32_t(At), int32_t(Objects.size() - At), ACode});
}

// ---- the object map

void TkvCADtoDWG::WriteObjectMap() {
  // Has to run when all records are written and the offset of section 8 is settled, since the map
  // holds positions in the file.
  FSections[2].clear();
  FObjectsMap.SortByHandle();
  const uint32_t Base = SectionOffset(8);
  TkvDWGBits Bits;
  TkvDWGRecordWriteIO Out(Bits, FCodePage);
  TdwgObjectMapPageFields Page;
  uint64_t LastHandle = 0;
  int64_t LastOffset = 0;
  // Bits serves both for measuring single entries and for writing the page, so it is reset at each
  // use. The last handle and offset return to 0, which makes every page start with full values and
  // readable without the one before.
  auto Close = [&] {
    Bits.Reset();
    DescribeDWGObjectMapPage(Out, Page);
    Bits.AppendTo(FSections[2]);
    Page = {};
    LastHandle = 0;
    LastOffset = 0;
  };
  for (int32_t I = 0; I < FObjectsMap.Count(); ++I) {
    // The limit is tested before an entry is added, so a page may exceed it by the length of its
    // last entry.
    if (Page.Size >= cDWGObjectMapPageBytes) Close();
    const TkvDWGMapEntry& E = FObjectsMap.GetElement(I);
    const int64_t Offset = int64_t(E.Location) + Base;
    // Entries hold differences to the one before. With a base of 1000, handles 16 and 21 at
    // locations 0 and 44 are written as 16 and 1000, then 5 and 44. Sorting keeps the handle
    // differences positive.
    TdwgMapDeltaFields& D =
        Page.Deltas.emplace_back(TdwgMapDeltaFields{E.Handle - LastHandle, Offset - LastOffset});
    // The page's size counts the element as written.
    Bits.Reset();
    DescribeDWGMapDelta(Out, D);
    Page.Size = uint16_t(Page.Size + Bits.Size());
    LastHandle = E.Handle;
    LastOffset = Offset;
  }
  // The loop closes a page only when another entry follows, so the last one is still open here.
  Close();
  // An empty page ends the map.
  Close();
}

// ---- the entity dispatch

uint16_t TkvCADtoDWG::EntityCode(TkvDXFEntity* AEntity, const TkvDirectExportData& AData) {
  // With UseEntCode the caller's code wins, and a code of 0 asks for a placeholder. Otherwise the
  // entity's kind decides, and the caller's code is used only for a kind that has none.
  if (AData.UseEntCode) return AData.EntDWGCode ? AData.EntDWGCode : uint16_t(dtPlaceholderPoint);
  const uint8_t Kind = AEntity->GetEntType() & 0x7F;
  uint16_t Code = WriterKind(Kind).DWGType;
  if (Code == dtUnused && AData.EntDWGCode) Code = AData.EntDWGCode;
  return Code;
}

// Writes an invisible point under the handle of an entity that gets no record of its own, so that
// links to it still find something. A vertex passes on its position.
bool TkvCADtoDWG::WritePlaceholderPoint(TkvDXFEntity* AEntity, const TkvDirectExportData& AData) {
  auto P = MakeEntity<TkvDXFPoint>();
  P->AssignEntity(AEntity);
  P->SetVisibility(false);
  if (auto* V = EntityCast<TkvDXFCustomVertex>(AEntity)) P->SetPoint(V->GetPoint());
  P->SetHandle(HandleOf(AEntity));
  TkvDirectExportData D = AData;
  // The code is cleared so that ExportEntity goes by the point's own kind. With the entity's code
  // still in force it would choose a placeholder again and never end.
  D.UseEntCode = false;
  D.EntDWGCode = dtUnused;
  // Marked as temporary, so the point keeps the entity's handle and is not given a new one as a
  // duplicate.
  return ExportEntity(P.get(), &D, true);
}

// Chooses the record for an entity and writes it, falling back to a placeholder point where no
// record fits. The result is false for a null entity or null data.
bool TkvCADtoDWG::ExportEntity(TkvDXFEntity* AEntity, PkvDirectExportData AExportData,
                               bool AIsTemporary) {
  if (!AEntity || !AExportData) return false;
  const TkvDirectExportData& Data = *AExportData;
  const uint16_t Code = RefineEntityCode(AEntity, EntityCode(AEntity, Data), Data);
  // A kind without a record keeps its place: its neighbours link to its handle.
  if (Code == dtUnused || Code == dtPlaceholderPoint) return WritePlaceholderPoint(AEntity, Data);
  // Inserts of redline blocks are not written as inserts; the placeholder keeps their place among
  // the neighbours.
  if (Code == dtInsert || Code == dtMInsert)
    if (TkvDXFEntity* B = AEntity->GetInsertBlock(); B && IsRedlineName(B->GetName()))
      return WritePlaceholderPoint(AEntity, Data);
  // Kinds written as the members of their substitute group.
  if (Code == dtRegion || Code == dt3DSolid || Code == dtBody || Code == dtClassFlatHatch ||
      Code == dtClassProxy ||
      (Code == dtLWPolyline && (AEntity->GetEntType() & 0x7F) != ceLWPolyline) ||
      (Code == dtHatch && AEntity->IsGroupNeeded())) {
    if (AEntity->IsGroupNeeded() && PrepareGroup(AEntity)) {
      // While members are written, the depth keeps HandleOf from listing them and the duplicate
      // check below from giving them new handles.
      ++FGroupDepth;
      TScopeExit Back([this] { --FGroupDepth; });
      try {
        // If the group cannot be written, because of a false result or an ordinary exception, the
        // entity becomes a placeholder and the export goes on. An EDWGExportError is passed up and
        // ends it.
        if (ExportGroupEntity(AEntity, dtPolyline3D, Data)) return true;
      } catch (const EDWGExportError&) {
        throw;
      } catch (const std::exception&) {
      }
    }
    return WritePlaceholderPoint(AEntity, Data);
  }
  if (Code == dtClassImage)
    if (auto* I = EntityCast<TkvDXFImageEnt>(AEntity); I && GetImageExportMode(I) == 1)
      return WriteImageAsOleFrames(AEntity, Data);
  uint64_t Handle = HandleOf(AEntity);
  RaiseIf(Handle == 0, "Handle is invalid");
  // A document may hold one handle twice: the second holder is written under a new one.
  if (FWrittenHandles.Contains(Handle) && !AIsTemporary && FGroupDepth == 0) {
    // The old handle is noted together with the entity, so that WrittenLinkHandle can lead links
    // to the new one.
    FReplacedHandles.emplace_back(AEntity, Handle);
    Handle = GetNextHandle();
    AEntity->SetHandle(Handle);
  }
  // Each nesting level has its own buffers, so an entity exported while another is in progress
  // does not overwrite the outer one's data. The entries are held by pointer, which keeps the
  // outer reference valid when FScratch grows.
  if (FScratchDepth == FScratch.size()) FScratch.push_back(std::make_unique<TRecordScratch>());
  TRecordScratch& Scratch = *FScratch[FScratchDepth++];
  TScopeExit Up([this] { --FScratchDepth; });
  std::vector<TkvDWGHandle>& Extra = Scratch.Extra;
  // The buffers are reused from earlier entities of the same level and must be emptied first.
  Extra.clear();
  // Type-specific data go into a stream of their own first: a kind the writer has no record for
  // becomes a placeholder point before anything is written.
  TkvDWGBits& Body = Scratch.Body;
  Body.Reset();
  if (!WriteEntityData(AEntity, Body, Code, Data, Extra))
    return WritePlaceholderPoint(AEntity, Data);
  // Vertices take their common data from their polyline.
  TkvDXFEntity* Common =
      Code >= dtVertex2D && Code <= dtVertexPFaceFace && Data.Owner ? Data.Owner : AEntity;
  TkvDWGBits& Bits = Scratch.Bits;
  Bits.Reset();
  uint8_t LTypeFlags = 0;
  // From here the order is that of the record: common data, the body prepared above, then the
  // handles. The handle passed is the one possibly replaced above, so record and entity agree.
  WriteObjectCommonData(Code, Bits, Data.EntMode, AEntity, 0, Handle, LTypeFlags, Common);
  Bits.WriteBitsFrom(Body);
  WriteEntityHandles(Bits, AEntity, Data, LTypeFlags, Code, Handle, Extra);
  // Comes last, when the entity's own record is complete and in the objects section.
  WriteFollowers(AEntity, Code);
  return true;
}
