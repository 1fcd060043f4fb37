/*
 * Turns stored drawing data into child entities of the model object. Both readers gather groups
 * first and build in Commit, after TdxfEntity::Commit has given the owner its layer, colour and
 * line type scale, because the children of a proxy take values from it. A mesh runs the proxy's
 * commit too, then adds faces from its own two lists.
 */
#include "readers/cad/dxf/DXFProxy.h"

#include <algorithm>
#include <span>
#include <string>

#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/DXFObjectEntity.h"
#include "model/entities/Text.h"
#include "model/kvEntitySupportEntities.h"
#include "model/kvProxyGraphics.h"
#include "model/kvProxyReader.h"
#include "platform/Text.h"
#include "readers/cad/dxf/DXFReader.h"

namespace {

// The style of a text drawn by proxy graphics: by its font file, then by that name without
// extension, else STANDARD.
TkvDXFEntity* ProxyTextStyle(TdxfReader& AReader, TkvDXFText& AText) {
  const std::string Font = AText.GetWinFont() ? AText.GetOwnFontName() : AText.GetSHXFont();
  if (TkvDXFEntity* S = AReader.StyleByFont(Font)) return S;
  const size_t Dot = Font.rfind('.');
  // For the font "arial.ttf" the second attempt asks for "arial".
  if (Dot != std::string::npos)
    if (TkvDXFEntity* S = AReader.StyleByFont(Font.substr(0, Dot))) return S;
  return AReader.Conv() ? AReader.Conv()->StyleByName("STANDARD") : nullptr;
}

} // namespace

// ---- ACAD_PROXY_ENTITY ----

void TdxfProxy::ReadProperty(TdxfReader& AReader) {
  if (AReader.Code() == 310)
    HexToBuffer(TrimView(AReader.RawValue()), FData);
  else
    TdxfEntity::ReadProperty(AReader);
}

void TdxfProxy::Commit(TdxfReader& AReader) {
  TdxfEntity::Commit(AReader);
  TkvDXFConverter* Conv = AReader.Conv();
  if (!FEnt || FData.empty() || !Conv) return;
  // The tables start with BYBLOCK and BYLAYER and with layer "0" before indexes are taken.
  AReader.ResolveTables();
  std::vector<TkvEntityPtr<>> List;
  std::vector<TkvProxyEntityProps> Props;
  TCustomAlignedDataReader Data(std::span<const uint8_t>(FData), 0,
                                TkvDWGVersion(AReader.Version()));
  ReadProxyGraphics(List, Props, Conv, Data);
  FData.clear();
  // A missing section counts 0: all layer indexes are then out of range, and line types are not
  // set at all.
  const int32_t Layers = Conv->GetSection(csLayers) ? Conv->GetSection(csLayers)->GetCount() : 0;
  const int32_t LTypes = Conv->GetSection(csLTypes) ? Conv->GetSection(csLTypes)->GetCount() : 0;
  for (size_t I = 0; I < List.size() && I < Props.size(); ++I) {
    TkvDXFEntity* E = List[I].get();
    const TkvProxyEntityProps& P = Props[I];
    E->SetVisibility(FEnt->GetVisibility());
    E->SetLineTypeScale(FEnt->GetLineTypeScale());
    TkvColorCAD C = FEnt->GetColorCAD();
    if (P.Color > 0) GetProxyColorCAD(P, C);
    E->SetColorCAD(C);
    // Indexes outside the tables give the proxy's layer; line types wrap around.
    if (P.LayerIndex < 0 || P.LayerIndex >= Layers) {
      if (auto* O = dynamic_cast<TkvDXFObjectEntity*>(FEnt)) E->SetLayer(O->GetLayerRef());
    } else
      E->SetLayer(Conv->GetLayer(P.LayerIndex));
    // The first two entries are skipped, so index 0 is the third line type. With 5 entries, index
    // 4 gives (6 % 5 + 5) % 5 = 1 and index -3 gives (-1 + 5) % 5 = 4; LTypes is added because %
    // keeps the sign in C++.
    if (LTypes > 0)
      E->SetLineType(Conv->GetLType(((P.LineTypeIndex + 2) % LTypes + LTypes) % LTypes));
    if (auto* T = dynamic_cast<TkvDXFText*>(E))
      T->SetStyleWithoutNotify(ProxyTextStyle(AReader, *T));
    FEnt->AddEntity(std::move(List[I]));
  }
}

// ---- MESH ----

int32_t TdxfMesh::BoundedCount(TdxfReader& AReader, int32_t ACount) {
  // Every item takes one group of at least four bytes.
  return std::clamp<int64_t>(ACount, 0, int64_t(AReader.BytesLeft() / 4));
}

void TdxfMesh::ReadProperty(TdxfReader& AReader) {
  const int32_t Code = AReader.Code();
  switch (Code) {
  case 92:
    // The count is cut to what the data left can hold: with 100 bytes left, a declared 1000
    // becomes 25, and a negative count becomes 0.
    FVertexArray.SetCount(BoundedCount(AReader, AReader.IntValue()));
    break;
  case 10:
  case 20:
  case 30:
    // Group 30 completes a vertex and moves on, so the file must give 10, 20 and 30 in that order;
    // vertices beyond the count are dropped.
    if (FIndexVertex < FVertexArray.GetCount()) {
      TFPoint P = FVertexArray.GetItem(FIndexVertex);
      (Code == 10 ? P.X : Code == 20 ? P.Y : P.Z) = AReader.FloatValue();
      FVertexArray.SetItem(FIndexVertex, P);
      if (Code == 30) ++FIndexVertex;
    }
    break;
  case 93:
    FFaceArray.SetCount(BoundedCount(AReader, AReader.IntValue()));
    FMode = 1;
    break;
  case 94:
    FMode = 2;
    break;
  case 90:
    // Group 90 is a face list entry after 93 and is ignored after 94; before either it goes to the
    // proxy.
    if (FMode == 1) {
      if (FIndexFace < FFaceArray.GetCount()) FFaceArray.SetItem(FIndexFace++, AReader.IntValue());
    } else if (FMode != 2)
      TdxfProxy::ReadProperty(AReader);
    break;
  default:
    TdxfProxy::ReadProperty(AReader);
    break;
  }
}

void TdxfMesh::Commit(TdxfReader& AReader) {
  TdxfProxy::Commit(AReader);
  if (FEnt) AddMeshFaces(FEnt, FVertexArray, FFaceArray);
}
