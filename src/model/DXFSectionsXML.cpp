/*
 * Writes and reads the ENTITIES and HEADER sections of the document's XML form. The entities
 * section holds no entities of its own here: it hands its single child node to the model space
 * block. The header section maps attributes to the document's header variables through the field
 * table, with separate paths for names, arrows and dimension variables. Its sample entity carries
 * the current dimension style, which is kept in step as variables arrive. Names of table entries
 * not read yet are queued in the document's XML state and tried again later.
 */
#include "model/DXFSectionsXML.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "foundation/kvArrowNames.h"
#include "foundation/kvXMLNodes.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFConvXML.h"
#include "model/DXFEntitySample.h"
#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "model/PlotSettings.h"
#include "model/entities/BrepEntity.h"
#include "model/entities/CADVariables.h"
#include "model/entities/ClipInsert.h"
#include "model/entities/CurvePolygon.h"
#include "model/entities/DimStyle.h"
#include "model/entities/Face3D.h"
#include "model/entities/MInsert.h"
#include "model/entities/Proxy.h"
#include "model/entities/STLFace.h"
#include "model/entities/TextStyle.h"
#include "model/entities/Trace.h"
#include "model/kv2DCurve.h"
#include "model/kvFieldXML.h"
#include "model/kvHeaderFields.h"
#include "model/kvXMLForm.h"
#include "platform/Text.h"

KV_ENTITY_CLASS_IMPL(TkvDXFSectionForXMLExport, TkvDXFSection)
KV_ENTITY_CLASS_IMPL(TkvDXFSectionEntities, TkvDXFSectionForXMLExport)
KV_ENTITY_CLASS_IMPL(TkvDXFSectionHeader, TkvDXFSectionForXMLExport)

// ---- TkvDXFSectionForXMLExport -----------------------------------------------------------------

TkvDXFEntity* TkvDXFSectionForXMLExport::FindEntByName(const std::string& AName) const {
  // Goes straight to the root entity's lookup, bypassing the one of TkvDXFSection.
  return TkvDXFEntity::FindEntByName(AName);
}

// ---- TkvDXFSectionEntities ---------------------------------------------------------------------

void TkvDXFSectionEntities::Init() {
  TkvDXFSectionForXMLExport::Init();
  SetName("ENTITIES");
}

// The caller owns the returned section; the document is only referred to.
TkvEntityPtr<TkvDXFSectionEntities>
TkvDXFSectionEntities::CreateByConverter(TkvDXFConverter* AConverter) {
  TkvEntityPtr<TkvDXFSectionEntities> S = MakeEntity<TkvDXFSectionEntities>();
  S->SetConverter(AConverter);
  return S;
}

// The block writes itself as the child of ANode, which is the one child FromXML expects. Without a
// model space block nothing is written.
void TkvDXFSectionEntities::SubEntitiesToXML(TkvNode* ANode, TkvXMLModes AMode) {
  TkvDXFConverter* Doc = GetConverter();
  if (!ANode || !Doc) return;
  if (TkvDXFBlock* B = Doc->GetModelSpaceBlock()) B->ToXML(ANode, AMode);
}

int32_t TkvDXFSectionEntities::FromXML(TkvNodeSample* ANode, IkvResultNode* AResult) {
  TkvDXFConverter* Doc = GetConverter();
  // Anything but exactly one child is refused, before the document is changed.
  if (!ANode || !Doc || ANode->GetChildNodesCount() != 1)
    return TkvXMLValue(ANode, AResult).Refuse(cXMLErrValue);
  // A model layout that has no block yet takes the block the node names (the layouts come
  // later in the document's form) rather than a new one.
  TkvDXFLayout* Model = Doc->GetModelLayout();
  if (Model && !Model->PeekPaperSpaceBlock())
    if (const TkvNodeSample* Name = ANode->GetChildNode(0)->GetAttributeByName(XMLIdName(xiName)))
      if (TkvDXFBlock* Named = Doc->BlockByName(Name->GetValueAsStr()))
        Model->SetPaperSpaceBlock(Named);
  // Asked for only after the layout step above, so that a block bound there can be the one that is
  // read.
  TkvDXFBlock* Block = Doc->GetModelSpaceBlock();
  if (!Block) return TkvXMLValue(ANode, AResult).Refuse(cXMLErrValue);
  Block->SetConverter(Doc);
  // The document and the not-loaded mark are both in place before the block starts reading its
  // node.
  Block->SetIsLoaded(false);
  return Block->FromXML(ANode->GetChildNode(0), AResult);
}

// ---- TkvDXFSectionHeader -----------------------------------------------------------------------

void TkvDXFSectionHeader::Init() {
  TkvDXFSectionForXMLExport::Init();
  SetName("HEADER");
  // Owned by the section and freed in FreeOwnedData. ReadName and FromXMLAttrib use it without a
  // null check, so Init must have run before anything is read.
  FSample = NewEntity<TkvDXFEntitySample>();
}

TkvEntityPtr<TkvDXFSectionHeader>
TkvDXFSectionHeader::CreateByConverter(TkvDXFConverter* AConverter) {
  TkvEntityPtr<TkvDXFSectionHeader> S = MakeEntity<TkvDXFSectionHeader>();
  S->SetConverter(AConverter);
  return S;
}

// The sample has to follow the section to its new document; it is null before Init and after
// FreeOwnedData.
void TkvDXFSectionHeader::SetConverter(TkvDXFConverter* AConverter) {
  TkvDXFSectionForXMLExport::SetConverter(AConverter);
  if (FSample) FSample->SetConverter(AConverter);
}

// Detaches the sample from the document but keeps it; only FreeOwnedData frees it.
void TkvDXFSectionHeader::ReleaseLinks() {
  TkvDXFSectionForXMLExport::ReleaseLinks();
  if (FSample) FSample->SetConverter(nullptr);
}

void TkvDXFSectionHeader::FreeOwnedData() {
  TkvDXFSectionForXMLExport::FreeOwnedData();
  if (FSample) FSample->Free();
  FSample = nullptr;
}

namespace {

// The header variables of the XML form, in the order of their ids.
const std::vector<const TkvHeadVarField*>& HeaderXMLFields() {
  // Built on first use and kept for the whole run. It stores pointers into the field table, so the
  // rows there must not move afterwards. Fields with XML id 0 have no XML form and are skipped.
  static const std::vector<const TkvHeadVarField*> R = [] {
    std::vector<const TkvHeadVarField*> V;
    for (const TkvHeadVarField& F : HeadVarFields().Rows())
      if (F.XMLId != 0) V.push_back(&F);
    // ToXMLNode depends on ascending ids to find the place of the dimension variables.
    std::sort(V.begin(), V.end(), [](const TkvHeadVarField* A, const TkvHeadVarField* B) {
      return A->XMLId < B->XMLId;
    });
    return V;
  }();
  return R;
}

const TkvHeadVarField* HeaderXMLField(TkvXMLId AId) {
  return HeadVarFields().FindXML(AId);
}

} // namespace

int32_t TkvDXFSectionHeader::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFSectionForXMLExport::ToXMLNode(ANode, AMode);
  TkvDXFConverter* Doc = GetConverter();
  if (!ANode || !Doc) return R;
  // Drops what the inherited call put in the node, so the content comes from the code below; the
  // inherited result is still the one returned.
  ANode->Clear();
  const TkvHeadVarStruct& H = Doc->GetHeadVarStruct();
  TkvXMLWriter W(ANode, AMode);
  W.Str(xiName, GetName());
  // Without extents of its own the header shows those of the model layout.
  TFPoint ExtMin = H.ExtMim, ExtMax = H.ExtMax;
  const TFPoint Zero{0, 0, 0};
  // Only when both corners are exactly zero: a minimum of (0,0,0) with a maximum of (10,5,0)
  // counts as the header's own extents. Without a model layout the zeros are written.
  if (ExtMin == Zero && ExtMax == Zero)
    if (TkvDXFLayout* L = Doc->GetModelLayout()) {
      ExtMin = L->GetExtMin();
      ExtMax = L->GetExtMax();
    }
  // In the order of their ids; the dimension variables come between DIMTXSTY and EXTMIN.
  bool DimVarsDone = false;
  for (const TkvHeadVarField* F : HeaderXMLFields()) {
    // The first field past xiDimTxt triggers the dimension variables and the flag keeps them from
    // being written twice. They depend on such a field being in the table.
    if (!DimVarsDone && F->XMLId > xiDimTxt) {
      PutXMLDimVars(W, H.DimProps);
      DimVarsDone = true;
    }
    TkvFieldValue V = F->Get(H);
    // Replaces only the value being written; the header variables in the document keep their own
    // extents.
    if (F->XMLId == xiEXTMIN) V = ExtMin;
    if (F->XMLId == xiExtMax) V = ExtMax;
    PutXMLField(W, *F, V);
  }
  return R;
}

namespace {

// The entry of a table by name, or nullptr.
TkvDXFEntity* FindInTable(TkvDXFConverter* ADocument, TConvSection ATable,
                          const std::string& AName) {
  // An empty name or a missing document gives no table, hence nullptr, so an empty name is refused
  // like an unknown one.
  TkvDXFEntity* Table = ADocument && !AName.empty() ? ADocument->GetSection(ATable) : nullptr;
  return Table ? Table->FindEntByName(AName) : nullptr;
}

bool IsPointDisplayMode(int64_t AMode) {
  // Masks out the bits 32 and 64 and leaves the shape, which must be 0 to 4. So 34 passes as shape
  // 2 and 100 as shape 4, while 37 leaves 5 and 16 stays 16, and both are refused.
  const int64_t Shape = AMode & ~int64_t(0x60);
  return AMode >= 0 && AMode <= 100 && Shape >= 0 && Shape <= 4;
}

} // namespace

// The names the header refers to: only entries that exist. While the whole document is read, a
// name of a table that comes later in its form is tried again when the read ends.
int32_t TkvDXFSectionHeader::ReadName(uint8_t AId, TkvNodeSample* ANode, IkvResultNode* AResult) {
  TkvDXFConverter* Doc = GetConverter();
  const TkvXMLValue V(ANode, AResult);
  const std::string Name = V.Text();
  // Answers True when the name was found and applied.
  auto Apply = [this, Doc, AId, Name](bool ADeferred) {
    // The lambda may run after ReadName has returned, so it holds the name by value. The section
    // and the document are held as plain pointers and must still exist when the deferred list
    // runs.
    TkvHeadVarStruct* H = Doc->GetPHeadVarStruct();
    switch (AId) {
    case xiTextStyle:
      if (FindInTable(Doc, csStyles, Name)) {
        H->TextStyle = Name;
        return true;
      }
      return false;
    case xiCLayer:
      if (FindInTable(Doc, csLayers, Name)) {
        H->CLayer = Name;
        return true;
      }
      return false;
    case xiCELType:
      if (FindInTable(Doc, csLTypes, Name)) {
        H->CELType = Name;
        return true;
      }
      return false;
    case xiDimStyle:
      // The cast also turns away an entry of another class, which then counts as not found.
      if (auto* S = dynamic_cast<TkvDXFDimensionStyle*>(FindInTable(Doc, csDimStyles, Name))) {
        // Later, the header's own dimension variables are read already: only the name goes.
        if (ADeferred)
          H->DimStyle = Name;
        else
          FSample->SetDimStyle(S);
        return true;
      }
      return false;
    case xiDIMTXSTY:
      if (auto* S = dynamic_cast<TkvDXFStyle*>(FindInTable(Doc, csStyles, Name))) {
        // The current dimension style, if there is one, gets the text style as well, so that it
        // agrees with the header.
        if (TkvDXFDimensionStyle* D = FSample->GetDimStyle()) D->SetTextStyle(S);
        H->DimTextStyle = Name;
        return true;
      }
      return false;
    default:
      return false;
    }
  };
  if (Apply(false)) return 0;
  TkvConverterXMLState* State = Doc->GetXMLState();
  // Outside a whole-document read no later table can supply the name, so it is refused at once.
  if (!State || !State->Reading) return V.Refuse(cXMLErrValue);
  // The caller gets 0 for a queued name; if the second try fails too, the refusal goes through V,
  // as there is no return value left to carry it.
  State->Deferred.push_back([Apply, V] {
    if (!Apply(true)) V.Refuse(cXMLErrValue);
  });
  return 0;
}

int32_t TkvDXFSectionHeader::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                           IkvResultNode* AResult, uint8_t AKind) {
  TkvDXFConverter* Doc = GetConverter();
  const TkvXMLId Id = TkvXMLId(AId.Id);
  // Ids outside the range of header variables, such as the section's name, belong to the parent
  // class.
  if (!Doc || Id < xiACADVer || Id > xiAttmode)
    return TkvDXFSectionForXMLExport::FromXMLAttrib(AId, ANode, AResult, AKind);
  TkvHeadVarStruct* H = Doc->GetPHeadVarStruct();
  const TkvXMLValue V(ANode, AResult);
  if (const TkvHeadVarField* F = HeaderXMLField(Id)) {
    // Accepted without being stored, so a value the document sets for itself is not overwritten
    // and the read does not fail.
    if (F->Flags.Contains(ffDocument)) return 0;
    if (F->Flags.Contains(ffXMLName)) return ReadName(Id, ANode, AResult);
    if (Id == xiPDMODE) {
      int64_t M = 0;
      // Checked before storing, so text that is no number or an invalid mode leaves the old mode
      // in place.
      if (!XMLTextToInt(V.Text(), M) || !IsPointDisplayMode(M)) return V.Refuse(cXMLErrValue);
      H->PointDisplayMode = int32_t(M);
      return 0;
    }
    TkvFieldValue X;
    const int32_t Res = ReadXMLField(V, *F, X);
    // Stored only after a successful read; a refused value leaves the header unchanged.
    if (Res == 0) F->Set(*H, X);
    return Res;
  }
  switch (Id) {
  case xiDimBlk:
  case xiDimBlk1:
  case xiDimBlk2:
  case xiDimRBlk: {
    const uint8_t Type = uint8_t(GetArrowTypeByName(Utf8UpperCase(V.Text()), 255));
    TkvArrows& A = H->DimProps.Arrows;
    // Indexed by the distance from xiDimBlk, so the four ids must be consecutive and in this
    // order: xiDimBlk2 is 2 further on and picks A.Blk2.
    uint8_t* Slots[] = {&A.Blk, &A.Blk1, &A.Blk2, &A.LrBlk};
    *Slots[Id - xiDimBlk] = Type;
    // The header is set either way; the style is updated only when the sample has one.
    if (TkvDXFDimensionStyle* S = FSample->GetDimStyle()) {
      if (Id == xiDimBlk) S->ApplyArrowType(Type);
      if (Id == xiDimBlk1) S->ApplyArrowType1(Type);
      if (Id == xiDimBlk2) S->ApplyArrowType2(Type);
      if (Id == xiDimRBlk) S->ApplyArrowTypeL(Type);
    }
    return 0;
  }
  default: {
    const int32_t Res = ReadXMLDimVar(Id, V, H->DimProps);
    // The current dimension style follows the header, as the sample's setters keep it.
    if (Res == 0) ApplyXMLDimVar(FSample->GetDimStyle(), Id, H->DimProps);
    // A result of -1 marks an id that is no dimension variable, which goes to the parent class;
    // other results, errors included, go back to the caller.
    return Res == -1 ? TkvDXFSectionForXMLExport::FromXMLAttrib(AId, ANode, AResult, AKind) : Res;
  }
  }
}

// ---- registration ------------------------------------------------------------------------------

void RegisterXMLSectionClasses() {
  // Runs its list once per process, however many callers there are; a class added here must not
  // also be entered by its own module.
  static std::once_flag Once;
  std::call_once(Once, [] {
    // The two sections, and the entity classes that the XML reader makes again from what the
    // writer wrote and that no module enters itself.
    for (const TkvClassInfo* C :
         {&TkvDXFSectionHeader::StaticClassInfo(), &TkvDXFSectionEntities::StaticClassInfo(),
          &TkvDXF3dFace::StaticClassInfo(), &TkvDXFTrace::StaticClassInfo(),
          &TkvSTL3dFace::StaticClassInfo(), &TkvCADMInsert::StaticClassInfo(),
          &TkvCADClipInsert::StaticClassInfo(), &TkvDXF3dSolid::StaticClassInfo(),
          &TkvDXFBody::StaticClassInfo(), &TkvDXFRegion::StaticClassInfo(),
          &TkvDXFSurface::StaticClassInfo(), &TkvDXFPlotSettings::StaticClassInfo(),
          &TkvCADWipeoutVariables::StaticClassInfo(), &TkvCADRasterVariables::StaticClassInfo(),
          &TkvCADCurvePolygon::StaticClassInfo(), &Tkv2DEllipse::StaticClassInfo(),
          &Tkv2DSpline::StaticClassInfo()})
      GlobalkvTypes().AddClass(*C);
  });
}
