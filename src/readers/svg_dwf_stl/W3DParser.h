#pragma once
// W3D streams, the 3D graphics of DWF packages, read into drawing entities: segments become
// blocks with inserts, modelling matrices insert transforms; lines, polylines, arcs, texts and
// shells (polyface meshes) become entities; a view sets the layout's 3D view. Records that make
// nothing are read field by field so that the stream stays in step.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "readers/svg_dwf_stl/W2DParser.h"

class TkvDXFBlock;
class TkvDXFInsert;

class Tw3dParser : public TwxdParser {
public:
  Tw3dParser();
  ~Tw3dParser() override;

  void Parse() override;
  // ";" followed by "; HSF V" at the start.
  bool CheckHeader() override;

  // The version of the header's first "; HSF V" comment, its digits run together (0 before).
  int32_t VersionW3D() const { return FVersionW3D; }

  // Nesting of segments and of compressed tails, and the bytes all compressed tails of one load
  // may inflate to.
  static constexpr int32_t cMaxSegmentDepth = 1024;
  static constexpr int32_t cMaxCompressedDepth = 8;
  static constexpr int64_t cMaxInflated = int64_t(256) << 20;

private:
  // ---- stream elements (W3DParser.cpp) ----
  // Raises unless ACount items of AItemSize bytes can still follow.
  void NeedItems(int64_t ACount, int64_t AItemSize);
  // $FFC00000 and other values that are not finite read as 0.
  double ReadFloat();
  TFPoint ReadPoint3();
  TFMatrix ReadMatrix();
  // ACount bytes, each one character (as UTF-8).
  std::string ReadChars(int64_t ACount);
  std::string ReadByteString();
  void SkipFloats(int64_t ACount) { SkipItems(ACount, 4); }
  void SkipItems(int64_t ACount, int64_t AItemSize);
  void SkipByteString();
  void SkipWordString();
  void SkipLongString();
  void SkipShortOrLongString();
  int32_t ReadMask();
  // A byte, and when its bit 7 is set a second one for bits 8-15.
  int32_t ReadByteOrTwo();

  // ---- opcodes (W3DParser.cpp) ----
  void Opcode(uint8_t AOp);
  void Comment();
  void ColorChannels();
  void RGBColor();
  void LineWeight();
  void BoundingBox();
  void ArcRecord(bool AFullCircle);
  void Font();
  void TextRecord();
  void View();
  void Compressed();
  void Polyline();
  void Line();

  // ---- segments (W3DSegments.cpp) ----
  void OpenSegment();
  void CloseSegment();
  void ModellingMatrix();
  void Include();
  void ApplyMatrix(TkvDXFInsert* AInsert, const TFMatrix& AMatrix);
  // Block names: "#", blank, "/" and "?" as $23, $20, $2F and $3F.
  static std::string EscapeName(const std::string& AName);
  std::string UniqueBlockName(const std::string& APrefix);
  TkvDXFBlock* AddBlock(const std::string& AName);
  bool IsOpen(const TkvDXFBlock* ABlock) const;
  void LoadBlock(TkvDXFBlock* ABlock);
  // The blocks of segments still open when the stream ends are loaded.
  void LoadOpenBlocks();

  // ---- skipped records (W3DSkipped.cpp) ----
  void SkipCurve();
  void SkipTextAttributes();
  void SkipHeuristics();
  void SkipRendering();
  void SkipRenderingStyle(int32_t A, int32_t B, int32_t C, int32_t D);

  // ---- shells (W3DShell.cpp) ----
  void Shell();
  // AEdges: the distinct edges of the shell's face list.
  void ShellAttributes(uint8_t AFlags, int64_t APoints, int64_t AEdges);
  // Faces of the packed list (corners from 0, up to four, -1 for none; a triangle repeats its
  // third, a larger face becomes a fan) and the list's distinct edges.
  std::vector<std::array<int32_t, 4>> PackedFaces(const std::vector<uint8_t>& AList,
                                                  int64_t APoints, int64_t& AEdges);
  void AddMesh(const std::vector<TFPoint>& APoints,
               const std::vector<std::array<int32_t, 4>>& AFaces);

  // ---- entities ----
  // The entity gets the current colour and weight and goes to the open segment's block or to
  // Entities.
  template <class T> T* NewEntity(TkvEntityPtr<T> AEntity) {
    return static_cast<T*>(Place(TkvEntityPtr<>(AEntity.release())));
  }
  void Render(TkvDXFEntity* E) const;
  TkvDXFEntity* Place(TkvEntityPtr<> AEntity);

  bool FFlagSeenHeader = false;
  int32_t FVersionW3D = 0;
  int32_t FColor = 0;
  double FLWeight = 0;
  double FTextRotation = 0;
  double FTextSize = 0;
  int32_t FLastMask = 0;
  TkvDXFInsert* FInsertPrev = nullptr;
  TkvDXFBlock* FCurrentBlock = nullptr;
  int32_t FCountPrevEntityBlock = 0;
  std::vector<TkvDXFBlock*> FListShadowBlock;
  // The enclosing blocks of the open segments (nullptr: top level); the document owns them.
  std::vector<TkvDXFBlock*> FStackBlock;
  uint32_t FNameCounter = 0;
  int32_t FCompressedDepth = 0;
  int64_t FInflated = 0;
  int64_t FOpcodes = 0;
};
