#pragma once
// Object tracking: a point the cursor rested on and then left is acquired, and construction lines
// through it (horizontal and vertical, the extension of the snapped line or segment, a parallel
// through the base point, a perpendicular) are drawn into a private copy of the selection matrix,
// where the snap's second pass finds nearest points and crossings on them. The lines are never
// painted on screen. No toolkit header here.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/kvToolsGlyphs.h"
#include "foundation/kvConstsRecords.h"
#include "foundation/kvRecords.h"
#include "model/entities/Line.h"

class TkvCADImage;
class TkvDXFEntity;
class TkvSelectionMatrix;
class TSnapControl;

// A tracking line; SnapType names the rule that made it (osDisabled for the horizontal, vertical
// and base-point lines, osExtension, osParallel, osOrtho for the perpendicular).
class TkvDXFLineTrace : public TkvDXFLine {
  KV_ENTITY_CLASS(TkvDXFLineTrace)
public:
  TObjectSnapMode GetSnapType() const { return FSnapType; }
  void SetSnapType(TObjectSnapMode AValue) { FSnapType = AValue; }

private:
  TObjectSnapMode FSnapType = osDisabled;
};

// One acquired point with its tracking lines (owned).
class TSnapMarkerTrace : public TSnapMarker {
public:
  TSnapMarkerTrace() = default;
  ~TSnapMarkerTrace() override;
  TkvLineState& GetLineByShowPolar() { return FLineByShowPolar; }
  const std::vector<TkvEntityPtr<TkvDXFLineTrace>>& GetLines() const { return FLines; }
  TkvDXFEntity* GetSnappedEntity() const { return FSnappedEntity; }
  TkvDXFEntity* GetSnappedEntityTwo() const { return FSnappedEntityTwo; }

private:
  friend class TkvTracers;
  TkvLineState FLineByShowPolar{};
  std::vector<TkvEntityPtr<TkvDXFLineTrace>> FLines;
  TkvDXFEntity* FSnappedEntity = nullptr;
  TkvDXFEntity* FSnappedEntityTwo = nullptr;
};

class TkvTracers {
public:
  explicit TkvTracers(TSnapControl* ASnapControl);
  ~TkvTracers();
  TkvTracers(const TkvTracers&) = delete;
  TkvTracers& operator=(const TkvTracers&) = delete;

  int32_t Count() const { return int32_t(FTracers.size()); }
  bool Active() const { return !FTracers.empty(); }
  TSnapMarkerTrace* GetTrace(int32_t AIndex) const;
  TSnapMarkerTrace* Last() const { return FTracers.empty() ? nullptr : FTracers.back().get(); }
  // The last trace at APoint (1e-9 per axis); -1 when none.
  int32_t IndexOf(const TFPoint& APoint) const;
  // The last trace whose lines hold AEntity; -1 when none.
  int32_t IndexOfEntity(const TkvDXFEntity* AEntity) const;
  // Acquires APoint with the entities snapped there and builds its lines.
  TSnapMarkerTrace* Add(const TFPoint& APoint, TSnapControl* ASnapControl,
                        TkvDXFEntity* ASnappedEntity, TkvDXFEntity* ASnappedEntityTwo);
  // The extension, parallel and perpendicular lines of one straight line; answers ALine.
  TkvDXFLine* AddLine(TSnapMarkerTrace* ATrace, const TFPoint& APoint, TkvDXFLine* ALine);
  // Registers the line in the tracking matrix under its own index colour and draws it there.
  void AddPointsToTracerMatrix(TSnapMarkerTrace* ATrace, TkvEntityPtr<TkvDXFLineTrace> ALine);
  // Forgets the base point and every trace; the matrix becomes the picture's again.
  void Clear();
  // Forgets every trace and empties the matrix.
  void ClearHidden();
  // Builds every trace again for the current mask over a fresh copy of the picture's matrix.
  void Regen();
  // Releases the trace at APoint and rebuilds the others; answers its index (-1: none).
  int32_t Remove(const TFPoint& APoint);
  void SetDisable();

  TkvCADImage* GetCADImage() const { return FCADImage; }
  void SetCADImage(TkvCADImage* AValue);
  TkvSelectionMatrix* GetTracersMatrix() const { return FTracersMatrix.get(); }
  const TFRect& GetViewRect() const { return FViewRect; }
  void SetViewRect(const TFRect& AValue) { FViewRect = AValue; }
  const TFPoint& GetBasePoint() const { return FBasePoint; }
  void SetBasePoint(const TFPoint& AValue) { FBasePoint = AValue; }
  bool GetIsShiftPressed() const { return FIsShiftPressed; }
  void SetIsShiftPressed(bool AValue) { FIsShiftPressed = AValue; }
  bool GetIsShiftClicked() const { return FIsShiftClicked; }
  void SetIsShiftClicked(bool AValue) { FIsShiftClicked = AValue; }

private:
  // A tracking line of AKind over ALine goes into the matrix.
  void AddTraceLine(TSnapMarkerTrace* ATrace, const TkvLine& ALine, TObjectSnapMode AKind);
  // ALine cut to the view rectangle; false when nothing of it is inside.
  bool CutToView(const TkvLine& ALine, TkvLine& ASegment) const;
  void CopyPictureMatrix();

  TkvCADImage* FCADImage = nullptr;
  TSnapControl* FSnapControl;
  std::vector<std::unique_ptr<TSnapMarkerTrace>> FTracers;
  std::unique_ptr<TkvSelectionMatrix> FTracersMatrix;
  TPoint FTracerPointsInt[3]{};
  TFRect FViewRect{0, 0, 0, 0, 0, 0};
  TFPoint FBasePoint;
  bool FIsShiftPressed = false;
  bool FIsShiftClicked = false;
};
