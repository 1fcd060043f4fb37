/*
 * Keeps an ACIS model as lines of SAT text, parses them into a tree of bodies, shells, faces and
 * edges, and feeds that tree to the mesher face by face. Text comes in through LoadFromStream,
 * which turns binary data into lines first, or through SetProprietaryData. Both drop the old tree,
 * so Loaded has to run again before BuildMesh has faces to work on. BuildMesh numbers the faces it
 * builds in FIndexFaceMap and can later use such a number to produce one face's triangles. Region
 * outlines are read from the child entities instead of the text.
 */
#include <string_view>

#include "foundation/kvGeometry.h"

#include "foundation/kvBytePatterns.h"
#include "model/DXFEntityDocument.h"
#include "model/entities/BasePolyline.h"
#include "model/entities/BrepEntity.h"
#include "model/entities/Line.h"
#include "model/entities/VertexBase.h"
#include "model/kvBrepConverter.h"
#include "model/kvBrepModel.h"
#include "model/kvSATBinToTextConv.h"
#include "platform/Exception.h"
#include "platform/Streams.h"

KV_ENTITY_CLASS_IMPL(TkvDXFACISEntity, TkvBrepEntity)
KV_ENTITY_CLASS_IMPL(TkvDXFRegion, TkvDXFACISEntity)
KV_ENTITY_CLASS_IMPL(TkvDXFBody, TkvDXFACISEntity)
KV_ENTITY_CLASS_IMPL(TkvDXF3dSolid, TkvDXFACISEntity)

namespace {

// Empty lines are kept, but a break at the very end adds no extra line: "a\n\nb\n" gives "a", ""
// and "b".
void SplitLines(std::string_view Text, std::vector<std::string>& Lines) {
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Text.find_first_of("\r\n", Start);
    if (End == std::string_view::npos) End = Text.size();
    Lines.emplace_back(Text.substr(Start, End - Start));
    Start = End;
    if (Start < Text.size() && Text[Start] == '\r') ++Start;
    // A '\n' straight after '\r' belongs to the same break, so "a\r\nb" gives two lines and not
    // three.
    if (Start < Text.size() && Text[Start] == '\n') ++Start;
  }
}

// Finishes one face's shape with the job's callbacks; the cell outlives the call.
int32_t EndShape(PkvContext AContext, const TkvInitMeshBuilderData& AData) {
  void* Param = AData.MeshParam;
  const TkvMeshShapeEnd End{AData.TriangleFunc, &Param, AData.NewFaceGroupFunc, AData.BeginSegment,
                            AData.EndSegment};
  return MeshEndMakeShape(AContext, &End);
}

// AIndex is a face's place in FIndexFaceMap, or -1 for the segments around the whole entity and
// around each shell.
void BeginSegment(const TkvInitMeshBuilderData& AData, int32_t AIndex) {
  if (AData.BeginSegment) {
    void* Param = AData.MeshParam;
    TkvSegmentInfo Info;
    AData.BeginSegment(Param, AIndex, &Info);
  }
}

void EndSegment(const TkvInitMeshBuilderData& AData) {
  if (AData.EndSegment) AData.EndSegment(AData.MeshParam);
}

} // namespace

TkvDXFACISEntity::TkvDXFACISEntity() = default;
TkvDXFACISEntity::~TkvDXFACISEntity() = default;

// The map holds bare pointers to faces of the tree, so it is emptied before the tree goes. An
// empty FBrepRoot is also what makes Loaded parse again.
void TkvDXFACISEntity::FreeParse() {
  FIndexFaceMap.clear();
  FBrepRoot.reset();
  FParcingConverter = nullptr;
}

// The decoding flags are left alone here, which is why AssignEntity copies them separately.
void TkvDXFACISEntity::SetProprietaryData(const std::vector<std::string>& Value) {
  FProprietaryData = Value;
  FreeParse();
}

bool TkvDXFACISEntity::LoadFromFile(const std::string& AFileName) {
  FDelimiter = ' ';
  FEofStr = '#';
  try {
    TFileStream S(AFileName, TFileMode::fmOpenRead);
    LoadFromStream(S, true);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

void TkvDXFACISEntity::LoadFromMemory(const void* AMem, int32_t ASize, bool ASATDirect) {
  std::vector<uint8_t> Bytes;
  if (AMem && ASize > 0)
    Bytes.assign(static_cast<const uint8_t*>(AMem), static_cast<const uint8_t*>(AMem) + ASize);
  TMemoryStream S(std::move(Bytes));
  LoadFromStream(S, ASATDirect);
}

void TkvDXFACISEntity::LoadFromStream(TStream& AStream, bool ASATDirect) {
  Clear(true);
  FProprietaryData.clear();
  // The stream is read from its start wherever the caller stood, and the caller's position is put
  // back afterwards.
  const int64_t Pos = AStream.GetPosition();
  AStream.SetPosition(0);
  const std::vector<uint8_t> Bytes = ReadRemainingBytes(AStream);
  AStream.SetPosition(Pos);
  if (!IsACISBinary(Bytes.data(), Bytes.size())) {
    SplitLines(std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()),
               FProprietaryData);
  } else {
    TkvSATBinToTxtConv C;
    // Init takes a 32-bit length, so the size is capped before the cast to keep it from turning
    // negative.
    C.Init(Bytes.data(), int32_t(std::min<size_t>(Bytes.size(), INT32_MAX)));
    if (C.Convert(FDelimiter, FEofStr)) FProprietaryData = C.Lines();
  }
  // Without any lines the flags keep their earlier values.
  if (!FProprietaryData.empty()) {
    FProprietaryDataDecoded = true;
    FSATDirect = ASATDirect;
    FIncorrectAttribsChecked = true;
  }
}

void TkvDXFACISEntity::Clear(bool ADoFree) {
  TkvBrepEntity::Clear(ADoFree);
  FreeParse();
}

void TkvDXFACISEntity::ReleaseLinks() {
  TkvBrepEntity::ReleaseLinks();
  FProprietaryData.clear();
}

void TkvDXFACISEntity::FreeOwnedData() {
  TkvBrepEntity::FreeOwnedData();
  FreeParse();
  FProprietaryData.clear();
}

void TkvDXFACISEntity::Loaded(TkvDXFConverter* AConverter) {
  SetBox(BadFRect);
  if (!GetLayerRef() && GetPen()) SetLayer(GetPen()->GetLayerRef());
  if (!GetLayerRef() && AConverter) SetLayer(kvDoc::LayerByName(AConverter, "0"));
  if (!FBrepRoot && AConverter) {
    // Clear has to come before the new root and converter are set, because its FreeParse resets
    // both. It leaves the text lines in place for the parser.
    Clear(true);
    TkvSATParser Parser(AConverter);
    FBrepRoot = MakeEntity<TkvBrepRoot>();
    FParcingConverter = AConverter;
    Parser.Parse(this); // what was built stays also when the text is malformed
  }
  TkvBrepEntity::Loaded(AConverter);
}

void TkvDXFACISEntity::AssignEntity(const TkvDXFEntity* Source) {
  TkvBrepEntity::AssignEntity(Source);
  auto* S = dynamic_cast<const TkvDXFACISEntity*>(Source);
  if (!S || S == this) return;
  Clear(true);
  // Only the text is copied, not the tree; the copy gets its own tree when its Loaded runs.
  SetProprietaryData(S->FProprietaryData);
  FEncoded = S->FEncoded;
  FProprietaryDataDecoded = S->FProprietaryDataDecoded;
  FIncorrectAttribsChecked = S->FIncorrectAttribsChecked;
  FDelimiter = S->FDelimiter;
  FEofStr = S->FEofStr;
  FSATDirect = S->FSATDirect;
}

// Works in two modes. With TriangleFunc set it finishes just the face named by IndexFaceMap, and
// does nothing if the index is out of range or the face has no context. Without it, the whole tree
// is walked and the faces are numbered.
void TkvDXFACISEntity::BuildMesh(const TkvMeshParserParams& AParam,
                                 const TkvInitMeshBuilderData& AData) {
  if (!FBrepRoot) return;
  if (AData.TriangleFunc) {
    // One face's triangles again, from the context it kept.
    if (AData.IndexFaceMap >= 0 && size_t(AData.IndexFaceMap) < FIndexFaceMap.size()) {
      TkvBrepFace* F = FIndexFaceMap[size_t(AData.IndexFaceMap)];
      if (F->GetContex()->Context) {
        MeshInitParser(F->GetContex(), &AParam);
        EndShape(F->GetContex(), AData);
      }
    }
    return;
  }
  FIndexFaceMap.clear();
  // Segments nest as entity, shell, face, and each begin needs its matching EndSegment.
  BeginSegment(AData, -1);
  for (const auto& Body : FBrepRoot->Body()) {
    TkvMeshShapeStart Start;
    Start.EX = ToMeshPoint(Body->FMatrix.EX);
    Start.EY = ToMeshPoint(Body->FMatrix.EY);
    Start.EZ = ToMeshPoint(Body->FMatrix.EZ);
    Start.E0 = ToMeshPoint(Body->FMatrix.E0);
    Start.MatrixPlus = Body->FMatrixPlus;
    for (const auto& L : Body->Children())
      for (const auto& Sh : L->Children()) {
        BeginSegment(AData, -1);
        for (const auto& FP : Sh->Children()) {
          auto* F = BrepChild<TkvBrepFace>(FP);
          if (!F->GetSufface()) continue;
          PkvContext C = F->GetContex();
          if (C->Context) {
            MeshInitParser(C, &AParam);
            EndShape(C, AData);
            continue;
          }
          MeshInitContext(C);
          MeshInitParser(C, &AParam);
          // 50 loops still give 0; 51 give 1.
          Start.ManyLoops = F->Children().size() > 50 ? 1 : 0;
          MeshBeginMakeShape(C, &Start);
          if (!FBrepRoot->AddSurfaceToBrepBuilder(C, F)) {
            // The shape was already begun, so it is closed with no callbacks, and the face gets no
            // number.
            const TkvMeshShapeEnd Zero{};
            MeshEndMakeShape(C, &Zero);
            continue;
          }
          // The index is the position just filled, so the first face gets 0.
          FIndexFaceMap.push_back(F);
          BeginSegment(AData, int32_t(FIndexFaceMap.size() - 1));
          for (const auto& LP : F->Children()) {
            MeshBeginWire(C);
            TkvMeshWireEnd WireEnd;
            bool First = true;
            for (const auto& CP : LP->Children())
              for (const auto& EP : CP->Children()) {
                auto* E = BrepChild<TkvBrepEdge>(EP);
                // AddCurveToBrepBuilder must stay left of First: it has to run for every edge,
                // while only the first edge accepted sets the orientations for the wire's end.
                if (FBrepRoot->AddCurveToBrepBuilder(C, E, CP->GetOrientation()) && First) {
                  WireEnd = {CP->GetOrientation(), E->GetOrientation()};
                  First = false;
                }
              }
            MeshEndWire(C, &WireEnd);
          }
          const int32_t R = EndShape(C, AData);
          EndSegment(AData);
          // Dropping the context here makes a later single-face call skip this face. Other results
          // keep it for that call.
          if (R == -1) {
            MeshFreeContext(C);
            C->Context = nullptr;
          }
        }
        EndSegment(AData);
      }
  }
  EndSegment(AData);
  TkvBrepEntity::BuildMesh(AParam, AData);
}

void TkvDXFRegion::Loaded(TkvDXFConverter* AConverter) {
  // The guard lives until the function returns, so it covers the whole inherited Loaded.
  TkvMeshBuilderThreadDisable NoMesh;
  TkvDXFACISEntity::Loaded(AConverter);
}

std::vector<std::vector<TFPoint>> TkvDXFRegion::GetOutlines() const {
  std::vector<std::vector<TFPoint>> Loops;
  auto Append = [&](const TFPoint& P) {
    if (Loops.empty()) Loops.emplace_back();
    std::vector<TFPoint>& L = Loops.back();
    // Joined segments share an end point, so a point within 1e-9 of the previous one is left out:
    // lines A-B and B-C give A, B, C.
    if (L.empty() || !IsEqualFPoints(L.back(), P, 1e-9)) L.push_back(P);
  };
  for (const TkvDXFEntity* E : *this) {
    if (E->GetEntType() == ceEntity) { // each loop begins with an empty mark
      if (Loops.empty() || !Loops.back().empty()) Loops.emplace_back();
    } else if (auto* L = dynamic_cast<const TkvDXFLine*>(E); L && E->GetEntType() == ceLine) {
      Append(L->GetPoint());
      Append(L->GetPoint1());
    } else if (auto* P = dynamic_cast<const TkvCADBasePolyline*>(E)) {
      for (const TFPoint& Q : P->GetPolyPoints())
        Append(Q);
    }
  }
  // Short loops go before closing, since a single line A-B would otherwise become A, B, A and pass
  // as three points.
  std::erase_if(Loops, [](const std::vector<TFPoint>& L) { return L.size() < 3; });
  for (std::vector<TFPoint>& L : Loops)
    if (!IsEqualFPoints(L.front(), L.back(), 1e-9)) L.push_back(L.front());
  return Loops;
}
