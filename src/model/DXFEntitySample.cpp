// The entity sample.
#include "model/DXFEntitySample.h"

#include <cmath>

#include "foundation/kvArrowNames.h"
#include "foundation/kvConsts.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFTableItems.h"
#include "model/entities/DimStyle.h"
#include "model/entities/TextStyle.h"
#include "model/kvEntitySupportArrows.h"

// The custom class holds the document pointer and the bracket around a change; the sample class
// below uses both to present the document's header variables as the properties of an entity.
KV_ENTITY_CLASS_IMPL(TkvDXFEntitySampleCustom, TkvDXFEntity)
KV_ENTITY_CLASS_IMPL(TkvDXFEntitySample, TkvDXFEntitySampleCustom)

// ---- TkvDXFEntitySampleCustom ----

void TkvDXFEntitySampleCustom::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFEntity::AssignEntity(Source);
  // Both samples then refer to the same document; the pointer is only copied. A source of another
  // class leaves the present document in place.
  if (auto* S = dynamic_cast<const TkvDXFEntitySampleCustom*>(Source)) FConverter = S->FConverter;
}

// Only forgets the document, which is not owned. From then on GetHeadVars answers the sample
// defaults, and the setters that go through BeginChange do nothing.
void TkvDXFEntitySampleCustom::ReleaseLinks() {
  FConverter = nullptr;
}

// Readers always get a record, the document's or the shared defaults, so the getters need no test
// for a document. The reference points into the live record and follows later changes.
const TkvHeadVarStruct& TkvDXFEntitySampleCustom::GetHeadVars() const {
  return FConverter ? FConverter->GetHeadVarStruct() : SampleHeadVarStruct;
}

// Opens a change: the handler runs first, while the old value is still in place, and then the
// writable record is answered. Without a document the answer is nullptr and no handler runs, so a
// caller must then write nothing and skip EndChange. Refusals of a value belong before this call,
// otherwise the handler would announce a change that never comes.
TkvHeadVarStruct* TkvDXFEntitySampleCustom::BeginChange(TkvPropertyType AProp) {
  if (!FConverter) return nullptr;
  if (OnBeforeChange) OnBeforeChange(this, AProp);
  return FConverter->GetPHeadVarStruct();
}

// Closes what BeginChange opened. Call it after the last write, with the same property, so that
// the handler sees the new value everywhere.
void TkvDXFEntitySampleCustom::EndChange(TkvPropertyType AProp) {
  if (OnAfterChange) OnAfterChange(this, AProp);
}

// ---- TkvDXFEntitySample ----

void TkvDXFEntitySample::Loaded(TkvDXFConverter* AConverter) {
  TkvDXFEntitySampleCustom::Loaded(AConverter);
  // BindAndLoad sets the document before it calls Loaded, so this finds the document the sample
  // now belongs to; with none, the image reference is dropped.
  if (!GetConverter()) FBackGroundImage = nullptr;
}

void TkvDXFEntitySample::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFEntitySampleCustom::AssignEntity(Source);
  if (auto* S = dynamic_cast<const TkvDXFEntitySample*>(Source)) {
    FTextRotation = S->FTextRotation;
    // The image is shared, not cloned.
    FBackGroundImage = S->FBackGroundImage;
  }
}

// Answers nullptr without a document, without the section or without the name. The callers pass
// the result to dynamic_cast, which turns nullptr into nullptr, so none of these cases needs its
// own test.
TkvDXFEntity* TkvDXFEntitySample::FindInSection(int ASection, const std::string& AName) const {
  TkvDXFConverter* C = GetConverter();
  TkvDXFGroup* T = C ? C->GetSection(TConvSection(ASection)) : nullptr;
  return T ? T->FindEntByName(AName) : nullptr;
}

void TkvDXFEntitySample::SetColorCAD(const TkvColorCAD& Value) {
  if (TkvHeadVarStruct* H = BeginChange(prtColor)) {
    H->CEColor = Value;
    EndChange(prtColor);
  }
}

// Only searches the layer section, so a current layer that is named but not yet present there
// gives nullptr.
TkvDXFLayer* TkvDXFEntitySample::GetLayer() const {
  return dynamic_cast<TkvDXFLayer*>(FindInSection(csLayers, GetHeadVars().CLayer));
}

void TkvDXFEntitySample::SetLayer(TkvDXFEntity* Value) {
  auto* L = dynamic_cast<TkvDXFLayer*>(Value);
  // Anything but a layer, including a placeholder, is refused, and so is a frozen layer. This
  // comes before BeginChange, so a refusal raises no event.
  if (!L || L->GetFrozen()) return;
  if (TkvHeadVarStruct* H = BeginChange(prtLayer)) {
    // The current layer is kept by name, so no counted reference to the layer is taken.
    H->CLayer = L->GetName();
    EndChange(prtLayer);
  }
}

TkvDXFLineType* TkvDXFEntitySample::GetLineType() const {
  TkvDXFConverter* C = GetConverter();
  return C ? C->LTypeByName(GetHeadVars().CELType) : nullptr;
}

void TkvDXFEntitySample::SetLineType(TkvDXFEntity* Value) {
  auto* LT = dynamic_cast<TkvDXFLineType*>(Value);
  // nullptr is a valid request and stores an empty name; an object of another class is ignored.
  if (Value && !LT) return;
  if (TkvHeadVarStruct* H = BeginChange(prtLineType)) {
    H->CELType = LT ? LT->GetName() : std::string();
    EndChange(prtLineType);
  }
}

void TkvDXFEntitySample::SetLineTypeScale(double Value) {
  if (TkvHeadVarStruct* H = BeginChange(prtLineTypeScale)) {
    // The sign is dropped: -2.5 is stored as 2.5.
    H->CELTScale = std::fabs(Value);
    EndChange(prtLineTypeScale);
  }
}

void TkvDXFEntitySample::SetLineWeight(double Value) {
  if (TkvHeadVarStruct* H = BeginChange(prtLineWeight)) {
    H->CELWeight = Value;
    EndChange(prtLineWeight);
  }
}

void TkvDXFEntitySample::SetArrowSize(double Value) {
  // A negative size is refused outright rather than made positive, as the text heights are; zero
  // passes.
  if (Value < 0) return;
  if (TkvHeadVarStruct* H = BeginChange(prtArrowSize)) {
    H->DimProps.Asz = Value;
    // The dimension setters write twice, to the header variables and to the current dimension
    // style, so that the two agree before EndChange tells the handler. Without a current style
    // only the header variable changes.
    if (TkvDXFDimensionStyle* S = GetDimStyle()) S->SetArrowSize(Value);
    EndChange(prtArrowSize);
  }
}

// The image lives in the sample and not in the header variables, so the handlers are called
// directly instead of through BeginChange. The change therefore also works, and is announced,
// without a document.
void TkvDXFEntitySample::SetBackGroundImage(TkvDXFImageEnt* Value) {
  if (OnBeforeChange) OnBeforeChange(this, prtBackGroundImage);
  FBackGroundImage = Value;
  if (OnAfterChange) OnAfterChange(this, prtBackGroundImage);
}

void TkvDXFEntitySample::SetFilletRadius(double Value) {
  if (TkvHeadVarStruct* H = BeginChange(prtFilletRadius)) {
    H->FilletRadius = Value;
    EndChange(prtFilletRadius);
  }
}

uint8_t TkvDXFEntitySample::GetDimBlk1() const {
  const TkvDimStyle& D = GetHeadVars().DimProps;
  // The Sah flag goes in with the shared Blk and this end's own Blk1; GetDimBlk2 differs only in
  // passing Blk2.
  return SelectArrowType(D.Sah, D.Arrows.Blk, D.Arrows.Blk1);
}

uint8_t TkvDXFEntitySample::GetDimBlk2() const {
  const TkvDimStyle& D = GetHeadVars().DimProps;
  return SelectArrowType(D.Sah, D.Arrows.Blk, D.Arrows.Blk2);
}

// Makes the block that draws arrowhead AType if the document lacks it. The document is used
// without a test, so callers must make sure there is one.
void TkvDXFEntitySample::EnsureArrowBlock(uint8_t AType) {
  // 255 (not set) and 19 (a user's own block) name no arrowhead that could be drawn here.
  if (AType == 255 || AType == 19) return;
  TkvDXFConverter* C = GetConverter();
  const std::string N = GetArrowBlockName(AType);
  TkvDXFGroup* Blocks = C->GetSection(csBlocks);
  // A block already found under the name ends the work, so choosing the same arrowhead again adds
  // no second block.
  if (N.empty() || !Blocks || C->BlockByName(N)) return;
  // The holder owns the block until AddEntity takes it, so it is freed if anything before that
  // throws.
  TkvEntityPtr<TkvDXFBlock> B(NewEntity<TkvDXFBlock>());
  // The current layer may be named before anything created it.
  const std::string& L = GetHeadVars().CLayer;
  // An empty name is not looked up; the block then gets no layer.
  B->SetLayer(L.empty() ? nullptr : C->LayerByName(L));
  AddArrowEntities(C, B.get(), AType);
  B->SetName(N);
  B->BindAndLoad(C);
  // Comes last, so the block is filled, named and loaded by the time the section receives it. A
  // refused block is freed by AddEntity.
  Blocks->AddEntity(std::move(B));
}

void TkvDXFEntitySample::SetDimBlk1(uint8_t Value) {
  const uint8_t T = ArrowTypeToByte(Value);
  // Must precede EnsureArrowBlock, which needs a document; the test inside BeginChange would come
  // too late.
  if (!GetConverter()) return;
  // The block is made before the change is opened, so both handlers can already find it.
  EnsureArrowBlock(T);
  if (TkvHeadVarStruct* H = BeginChange(prtArrowType1)) {
    SetArrow1Type(T, H->DimProps);
    if (TkvDXFDimensionStyle* S = GetDimStyle()) S->ApplyFirstArrowType(T);
    EndChange(prtArrowType1);
  }
}

void TkvDXFEntitySample::SetDimBlk2(uint8_t Value) {
  const uint8_t T = ArrowTypeToByte(Value);
  if (!GetConverter()) return;
  // Same order as for the first arrowhead: document test, block, then the bracketed change.
  EnsureArrowBlock(T);
  if (TkvHeadVarStruct* H = BeginChange(prtArrowType2)) {
    SetArrow2Type(T, H->DimProps);
    if (TkvDXFDimensionStyle* S = GetDimStyle()) S->ApplySecondArrowType(T);
    EndChange(prtArrowType2);
  }
}

void TkvDXFEntitySample::SetDimLrBlk(uint8_t Value) {
  const uint8_t T = ArrowTypeToByte(Value);
  if (!GetConverter()) return;
  EnsureArrowBlock(T);
  if (TkvHeadVarStruct* H = BeginChange(prtArrowTypeL)) {
    // Unlike the first and second arrowheads, this one is written straight to its field, with no
    // helper in between.
    H->DimProps.Arrows.LrBlk = T;
    if (TkvDXFDimensionStyle* S = GetDimStyle()) S->SetArrowTypeL(T);
    EndChange(prtArrowTypeL);
  }
}

void TkvDXFEntitySample::SetDimExtLineExt(double Value) {
  if (TkvHeadVarStruct* H = BeginChange(prtDimExtLineExt)) {
    H->DimProps.Exe = Value;
    if (TkvDXFDimensionStyle* S = GetDimStyle()) S->SetExtLineExt(Value);
    EndChange(prtDimExtLineExt);
  }
}

void TkvDXFEntitySample::SetDimExtLineOffset(double Value) {
  // The value is stored with its sign, in the header variables and in the style alike.
  if (TkvHeadVarStruct* H = BeginChange(prtDimExtLineExo)) {
    H->DimProps.Exo = Value;
    if (TkvDXFDimensionStyle* S = GetDimStyle()) S->SetExtLineOffset(Value);
    EndChange(prtDimExtLineExo);
  }
}

void TkvDXFEntitySample::SetDimLFac(double Value) {
  if (TkvHeadVarStruct* H = BeginChange(prtDimMeasurementsScale)) {
    H->DimProps.LFac = Value;
    if (TkvDXFDimensionStyle* S = GetDimStyle()) S->SetDimLFac(Value);
    EndChange(prtDimMeasurementsScale);
  }
}

void TkvDXFEntitySample::SetDimPrecision(int32_t Value) {
  if (TkvHeadVarStruct* H = BeginChange(prtDimPrecision)) {
    H->DimProps.Dec = Value;
    if (TkvDXFDimensionStyle* S = GetDimStyle()) S->SetDIMDEC(Value);
    EndChange(prtDimPrecision);
  }
}

void TkvDXFEntitySample::SetDimScale(double Value) {
  if (TkvHeadVarStruct* H = BeginChange(prtDimScale)) {
    H->DimProps.Scale = Value;
    if (TkvDXFDimensionStyle* S = GetDimStyle()) S->SetScale(Value);
    EndChange(prtDimScale);
  }
}

// Looks the style up by its current name on each call and keeps no pointer, so a switch of the
// current style takes effect at once.
TkvDXFDimensionStyle* TkvDXFEntitySample::GetDimStyle() const {
  return dynamic_cast<TkvDXFDimensionStyle*>(FindInSection(csDimStyles, GetHeadVars().DimStyle));
}

void TkvDXFEntitySample::SetDimStyle(TkvDXFDimensionStyle* Value) {
  if (!Value) return;
  TkvHeadVarStruct* H = BeginChange(prtDimStyle);
  if (!H) return;
  // The name is written first, and the properties are then copied as a whole. They are a snapshot:
  // a later edit made directly on the style does not reach the header variables, whereas the
  // setters here update both.
  H->DimStyle = Value->GetName();
  const TkvDXFStyle* TS = Value->GetTextStyle();
  // A style without a text style falls back to the name in the sample defaults, so the previous
  // style's text style does not linger.
  H->DimTextStyle = TS ? TS->GetName() : SampleHeadVarStruct.DimTextStyle;
  H->DimProps = Value->GetDimProps();
  EndChange(prtDimStyle);
}

int32_t TkvDXFEntitySample::GetDimTextAlign() const {
  const TkvDimStyle& D = GetHeadVars().DimProps;
  // Tih decides first: when it is set the answer is 0 whatever Toh holds. Otherwise Toh chooses
  // between 2 and 1.
  if (D.Tih) return 0;
  return D.Toh ? 2 : 1;
}

void TkvDXFEntitySample::SetDimTextAlign(int32_t Value) {
  if (TkvHeadVarStruct* H = BeginChange(prtDimTextAlign)) {
    // The reverse of GetDimTextAlign: 1 clears both flags, 2 sets only Toh, and 0 or any other
    // number sets both. A value of 5 therefore reads back as 0, while the style receives the 5
    // itself.
    H->DimProps.Tih = Value != 1 && Value != 2;
    H->DimProps.Toh = Value != 1;
    if (TkvDXFDimensionStyle* S = GetDimStyle()) S->SetTextAlign(Value);
    EndChange(prtDimTextAlign);
  }
}

void TkvDXFEntitySample::SetDimForceText(int32_t Value) {
  if (TkvHeadVarStruct* H = BeginChange(prtDimTextForce)) {
    H->DimProps.Tix = Value;
    if (TkvDXFDimensionStyle* S = GetDimStyle()) S->SetDIMTIX(Value);
    EndChange(prtDimTextForce);
  }
}

double TkvDXFEntitySample::GetDimTextHeight() const {
  double Height = GetHeadVars().DimProps.Txt;
  // Height starts as the header's text height and is handed to the current style to adjust;
  // without a style the header value stands.
  if (TkvDXFDimensionStyle* S = GetDimStyle()) S->GetActualTextHeight(Height);
  return Height;
}

void TkvDXFEntitySample::SetDimTextHeight(double Value) {
  if (TkvHeadVarStruct* H = BeginChange(prtDimTextSize)) {
    H->DimProps.Txt = std::fabs(Value);
    // The style gets the absolute value too: -3.5 becomes 3.5 in both places.
    if (TkvDXFDimensionStyle* S = GetDimStyle()) S->SetTextHeight(std::fabs(Value));
    EndChange(prtDimTextSize);
  }
}

void TkvDXFEntitySample::SetDimTextColor(const TkvColorCAD& Value) {
  if (TkvHeadVarStruct* H = BeginChange(prtDimTextColor)) {
    H->DimProps.ClrT = Value;
    if (TkvDXFDimensionStyle* S = GetDimStyle()) S->SetDIMCLRT(Value);
    EndChange(prtDimTextColor);
  }
}

void TkvDXFEntitySample::SetDimTextOffset(double Value) {
  if (TkvHeadVarStruct* H = BeginChange(prtDimTextOffset)) {
    H->DimProps.Gap = Value;
    if (TkvDXFDimensionStyle* S = GetDimStyle()) S->SetTextOffset(Value);
    EndChange(prtDimTextOffset);
  }
}

void TkvDXFEntitySample::SetDimTextPosVert(uint8_t Value) {
  if (TkvHeadVarStruct* H = BeginChange(prtDimTextPosVert)) {
    H->DimProps.Tad = Value;
    // The header variable keeps the plain byte, while the style takes the same number as its
    // enumeration.
    if (TkvDXFDimensionStyle* S = GetDimStyle()) S->SetTextPosVert(TkvDimTextPosVert(Value));
    EndChange(prtDimTextPosVert);
  }
}

// Tries the sources in turn, each only if the one before gave nothing: the style's font name, its
// primary font file, the default SHX font, then Arial. The result is never empty.
std::string TkvDXFEntitySample::GetFontName() const {
  std::string N;
  if (const TkvDXFStyle* S = GetTextStyle()) {
    N = S->GetFontName();
    if (N.empty()) {
      N = S->GetPrimaryFontName();
      // Cuts at the last dot only: "txt.shx" gives "txt" and "a.b.shx" gives "a.b". A name that is
      // all extension, such as ".shx", becomes empty and falls through to the defaults.
      if (const size_t Dot = N.find_last_of('.'); Dot != std::string::npos) N.resize(Dot);
    }
  }
  if (N.empty()) N = SHXDefaultFont;
  if (N.empty()) N = "Arial";
  return N;
}

void TkvDXFEntitySample::SetFontHeight(double Value) {
  if (TkvHeadVarStruct* H = BeginChange(prtTextSize)) {
    // Stored without its sign, as the dimension text height is.
    H->TextSize = std::fabs(Value);
    EndChange(prtTextSize);
  }
}

void TkvDXFEntitySample::SetPointDisplayMode(int32_t Value) {
  if (TkvHeadVarStruct* H = BeginChange(prtPointDisplayMode)) {
    H->PointDisplayMode = Value;
    EndChange(prtPointDisplayMode);
  }
}

void TkvDXFEntitySample::SetPointDisplaySize(double Value) {
  if (TkvHeadVarStruct* H = BeginChange(prtPointDisplaySize)) {
    // The sign is kept here, unlike the font height.
    H->PointDisplaySize = Value;
    EndChange(prtPointDisplaySize);
  }
}

TkvDXFStyle* TkvDXFEntitySample::GetTextStyle() const {
  return dynamic_cast<TkvDXFStyle*>(FindInSection(csStyles, GetHeadVars().TextStyle));
}

void TkvDXFEntitySample::SetTextStyle(TkvDXFStyle* Value) {
  // nullptr is ignored instead of clearing the current style, and no event is raised.
  if (!Value) return;
  if (TkvHeadVarStruct* H = BeginChange(prtTextStyle)) {
    H->TextStyle = Value->GetName();
    EndChange(prtTextStyle);
  }
}

void TkvDXFEntitySample::SetTextRotation(double Value) {
  // The rotation is a field of the sample, so the record itself is not needed; the call serves as
  // the document test and raises the event. Without a document the old rotation stays.
  if (BeginChange(prtTextRotation)) {
    FTextRotation = Value;
    EndChange(prtTextRotation);
  }
}
