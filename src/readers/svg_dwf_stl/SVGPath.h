#pragma once
// The path element: a compact command list that becomes lightweight polylines at every load,
// one fill beneath all of them.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <span>
#include <vector>

#include "readers/svg_dwf_stl/SVGShapes.h"

class TkvDXFLWPolyline;

// Command codes: 1 close; then pairs absolute/relative: 2 M, 4 L, 6 C, 8 Q, 10 A, 12 H, 14 V,
// 16 S, 18 T. The arc's arguments are flags (large arc + 2 x sweep), rotation, x, y, rx, ry.
int32_t PathArgumentCount(int32_t ACode);
inline bool IsBadPathCommand(int32_t ACode) {
  return ACode < 1 || ACode > 19;
}

class TkvSVGPath : public TkvSVGEntity {
  KV_ENTITY_CLASS(TkvSVGPath)
public:
  TkvSVGPath();
  ~TkvSVGPath() override;
  TsvgEntity GetSVGType() const override { return svgPath; }
  int32_t GetPropertiesKind() const override { return 1; }
  void BuildEntities() override;
  // What PrepareEntities makes ahead of a load; the caller keeps it until that load.
  struct TPrepared {
    // Most paths have one outline: it is held without a list.
    TkvEntityPtr<> One;
    std::vector<TkvEntityPtr<>> Many;
    TkvEntityPtr<> Fill;
    bool FillMade = false;
    // The outlines had ApplyStrokeOwn.
    bool OwnStroke = false;
    // Set by the load, for the fill.
    TkvDXFLayer* Layer = nullptr;
    std::span<TkvEntityPtr<>> Outlines() {
      return One ? std::span<TkvEntityPtr<>>(&One, 1) : std::span<TkvEntityPtr<>>(Many);
    }
  };
  // Makes the polylines of the next BuildEntities (their points too) and its solid fill ahead of
  // it, into AInto: touches nothing but the element and AInto, so other elements may load
  // meanwhile on other threads.
  void PrepareEntities(TkvDXFConverter* AConverter, TPrepared& AInto);
  // The next load makes its polylines itself.
  void ForgetPrepared() { FPrepared = nullptr; }
  // What PrepareEntities made for the next load; nullptr when nothing.
  const TPrepared* GetPrepared() const { return FPrepared; }
  void CreateFillByList(std::span<TkvDXFEntity* const> AList) override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  void WriteExtData(TkvCADExtendedData* AData) override;
  void SetExtData(TkvCADExtendedData* AData) override;

  // Appends one command; the code is the even one, plus 1 for relative coordinates.
  void AddCommand(int32_t ACode, const float* AArgs, int32_t ACount) {
    AppendCommand(FData, ACode, AArgs, ACount);
  }
  // AddCommand into a command list held apart.
  template <class V>
  static void AppendCommand(V& AData, int32_t ACode, const float* AArgs, int32_t ACount);
  // Appends a command list made apart, in one growth of the exact size.
  void AppendData(std::span<const uint32_t> AData);
  void AddMove(float AX, float AY, bool AAbsCoords);
  void AddLine(float AX, float AY, bool AAbsCoords);
  void AddCloseFigure();
  void AddArc(uint8_t AArcFlags, float AAxisAngle, float AX, float AY, float ARX, float ARY,
              bool AAbsCoords);
  static uint8_t GetArcFlags(bool ALargeArcFlag, bool ASweepFlag) {
    return uint8_t((ALargeArcFlag ? 1 : 0) + (ASweepFlag ? 2 : 0));
  }
  void ClearData() { FData.clear(); }
  void CopyData(const TkvSVGPath& APath);
  // Codes as integers, arguments as the bit patterns of Singles.
  const std::vector<uint32_t>& GetData() const { return FData; }

protected:
  void* PropertiesRoom(int32_t AKind) override { return AKind == 1 ? FPropertiesRoom : nullptr; }

private:
  std::vector<uint32_t> FData;
  TPrepared* FPrepared = nullptr; // until the next BuildEntities
  // The pen-and-brush record of the element, in the object: one allocation less a path.
  alignas(TsvgPropertiesPenBrush) std::byte FPropertiesRoom[sizeof(TsvgPropertiesPenBrush)];
};

template <class V>
void TkvSVGPath::AppendCommand(V& AData, int32_t ACode, const float* AArgs, int32_t ACount) {
  if (IsBadPathCommand(ACode)) return;
  AData.push_back(uint32_t(ACode));
  const int32_t N = PathArgumentCount(ACode);
  for (int32_t I = 0; I < N; ++I)
    AData.push_back(std::bit_cast<uint32_t>(I < ACount ? AArgs[I] : 0.0f));
}

// Interprets a command list into polylines; curves and arcs are tessellated.
class TkvPathLoader {
public:
  // The polylines are appended to AEntities; False without document.
  bool LoadEntities(TkvDXFConverter* AConverter, const std::vector<uint32_t>& AData,
                    std::vector<TkvEntityPtr<>>& AEntities);
  // The same into AOne while it is the only polyline (most paths make one), else into AMany,
  // AOne then empty.
  bool LoadEntities(TkvDXFConverter* AConverter, const std::vector<uint32_t>& AData,
                    TkvEntityPtr<>& AOne, std::vector<TkvEntityPtr<>>& AMany);

  // The weights of the steps of a curve cut into parts, as its points are computed from them.
  struct TWeights {
    int32_t Parts = 0;
    std::vector<std::array<double, 4>> Cubic;
    std::vector<std::array<double, 3>> Quadratic;
    explicit TWeights(int32_t AParts);
  };

private:
  bool Load(TkvDXFConverter* AConverter, const std::vector<uint32_t>& AData);
  void Vertex(const TFPoint& P) { FPoints.push_back(P); }
  void Emit(bool AClosed);
  // The polyline of FPoints, which must not be empty.
  TkvEntityPtr<TkvDXFLWPolyline> MakeOutline();
  void Arc(uint8_t AFlags, double ARotation, const TFPoint& AStart, const TFPoint& AEnd, double ARX,
           double ARY);
  const TWeights& Weights(int32_t AParts);

  TkvEntityPtr<>* FOne = nullptr;
  std::vector<TkvEntityPtr<>>* FOut = nullptr;
  // The points of the polyline being made: they become its packed vertices (no vertex objects).
  // Most subpaths fit in the loader itself, so that a path costs no allocation for them.
  static constexpr size_t cInlinePoints = 32;
  alignas(TFPoint) std::byte FInline[cInlinePoints * sizeof(TFPoint)];
  std::pmr::monotonic_buffer_resource FArena{FInline, sizeof(FInline)};
  std::pmr::vector<TFPoint> FPoints{&FArena};
  // The positions of the points of FPoints that repeat the one before them.
  static constexpr size_t cInlineRepeats = 16;
  alignas(uint32_t) std::byte FRepeatsInline[cInlineRepeats * sizeof(uint32_t)];
  std::pmr::monotonic_buffer_resource FRepeatsArena{FRepeatsInline, sizeof(FRepeatsInline)};
  std::pmr::vector<uint32_t> FRepeats{&FRepeatsArena};
  // FPoints as the fill's contour of them: in the loader, or for a long one in FContourMore.
  alignas(TF2DPoint) std::byte FContourInline[(cInlinePoints + 1) * sizeof(TF2DPoint)];
  std::vector<TF2DPoint> FContourMore;
  int32_t FCircleParts = 0;
  // For a part count other than the usual one.
  std::unique_ptr<TWeights> FOwnWeights;
};

// The centre of the arc from AStart to AEnd (SVG endpoint form, rotation in degrees); radii too
// small for the chord are scaled up so that the arc reaches its end. False for a degenerate arc.
bool GetArcCenter(uint8_t AFlags, double ARotation, double& ARY, double& ARX, const TFPoint& AEnd,
                  const TFPoint& AStart, TFPoint& ACenter);
