#pragma once
// The object snap: turns a client pixel of the drawing view into a drawing point on a
// characteristic point of a nearby entity (end point, centre, quadrant, insertion point, midpoint,
// perpendicular foot, nearest point, crossing, tangent point), reports its kind and shows its
// glyph. The renderer's snap matrix gives the recorded points; the selection matrix the entity
// under the cursor, on which the rest is computed. No toolkit header here.
#include <cstdint>
#include <memory>

#include "app/kvNavigatorClient.h"
#include "app/kvToolsGlyphs.h"
#include "foundation/kvConstsRecords.h"
#include "foundation/kvSet.h"
#include "render/CADImageTypes.h"

class TkvCADImage;
class TkvCustomControl;
class TkvDrawingNavigator;
class TkvDXFEntity;
class TkvSelectionMatrix;
class TkvTracers;

// The modes looked up in the renderer's snap matrix.
inline constexpr TObjectSnapState SnapPointModes{osInsert, osEndPt, osCenter, osQuadrant};
// The modes computed on the entity under the cursor.
inline constexpr TObjectSnapState SnapProjectionModes{osMiddle, osNormal, osNearest};
// The modes that switch tracking on.
inline constexpr TObjectSnapState SnapTrackingModes{osExtension, osTrace, osParallel};
// Changing only these does not record the snap matrix again.
inline constexpr TObjectSnapState SnapViewOnlyModes{osGrid, osOrtho, osPolar, osAngle, osTrace};

// The kind a state reports: the first member from osEndPt on, osInsert only alone; osDisabled
// for the empty state.
TObjectSnapMode SnapKindOf(TObjectSnapState AState);
// The projection snap of AQ (the drawing point where the entity was met) on AEntity for the
// computed modes AModes, inside the search box ABox; ABase is the base point of perpendicular
// feet (nullptr: none). Answers the modes found and APoint the snapped point.
TObjectSnapState ProjectOnEntity(TkvDXFEntity* AEntity, const TFPoint& AQ, const TFPoint* ABase,
                                 const TFRect& ABox, TObjectSnapState AModes, TFPoint& APoint);
// The tangent point from ABase to AEntity nearest to AQ; false when there is none.
bool TangentOnEntity(TkvDXFEntity* AEntity, const TFPoint& ABase, const TFPoint& AQ,
                     TFPoint& APoint);

// The square search in the renderer's snap matrix.
class TkvObjectSnap {
public:
  int32_t GetSnapDistance() const { return FSnapDistance; }
  // 0 or less stores 10.
  void SetSnapDistance(int32_t AValue) { FSnapDistance = AValue <= 0 ? 10 : AValue; }
  TkvCADImage* GetkvDXFImage() const { return FCADImage; }
  void SetkvDXFImage(TkvCADImage* AImage) { FCADImage = AImage; }
  // The record nearest to AVisiblePoint within the square of SnapDistance (ties: upper row,
  // then left pixel). Nothing found: an empty result with no point, empty state, no entity.
  TSnapData GetSnapPointUCS(const TPoint& AVisiblePoint, TObjectSnapState& AObjectSnapState,
                            TkvDXFEntity*& AEntity, TFPoint& ACoordsInUCS) const;
  TSnapData GetSnapPoint(const TPoint& AVisiblePoint, TObjectSnapState& AObjectSnapState,
                         TkvDXFEntity*& AEntity) const;

private:
  int32_t FSnapDistance = 10;
  TkvCADImage* FCADImage = nullptr;
};

// The controller: the view control owns one and asks it for the drawing point under the cursor.
class TSnapControl : public TkvNavigatorClient {
public:
  TSnapControl();
  ~TSnapControl() override;
  TSnapControl(const TSnapControl&) = delete;
  TSnapControl& operator=(const TSnapControl&) = delete;

  // Binds the control and its drawing picture; any control other than the drawing view raises
  // EInvalidCast "Invalid image type" (quietly unbound inside Update).
  void SetControl(TkvCustomControl* AControl);
  TkvCustomControl* GetControl() const { return FControl; }
  // Binds again to the control's present picture.
  void Update();
  TObjectSnapState GetSnapMask() const { return FSnapMask; }
  void SetSnapMask(TObjectSnapState AValue);

  // The snap for the client pixel (X, Y); the result is kept in SnapData and moves the glyph.
  TSnapData GetMouseCoordUCS(int32_t X, int32_t Y, TFPoint& APointInUCS);
  TFPoint GetMouseCoord(int32_t X, int32_t Y);
  // A pass over AMatrix with the mask cut to the computed modes; the glyph, the override and
  // the mask stay as they were.
  TSnapData GetMouseCoordUCSTracers(TkvSelectionMatrix* AMatrix, int32_t X, int32_t Y,
                                    TFPoint& APointInUCS);
  // The override during a tracking pass, else the picture's selection matrix.
  virtual TkvSelectionMatrix* GetActiveMatrix() const;

  TkvCADImage* GetImg() const { return FImg; }
  TkvObjectSnap& GetObjectSnap() { return *FObjectSnap; }
  TSnapMarker& GetSnapMarker() { return *FSnapMarker; }
  TkvTracers& GetTracers() { return *FTracers; }
  const TFPoint* GetBasePoint() const { return FBasePoint; }
  // The base point of perpendicular and tangent snaps (not owned; nullptr: none).
  void SetBasePoint(const TFPoint* AValue) { FBasePoint = AValue; }
  TkvDXFEntity* GetSnappedEntity() const { return FSnappedEntity; }
  TkvDXFEntity* GetSnappedEntityForTrace() const { return FSnappedEntityForTrace; }
  TkvDXFEntity* GetInsert() const { return FInsert; }
  bool GetIsNewPointAdded() const { return FIsNewPointAdded; }
  void SetIsNewPointAdded(bool AValue) { FIsNewPointAdded = AValue; }
  const TFPoint& GetForBiddenSnapPoint() const { return FForBiddenSnapPoint; }
  void SetForBiddenSnapPoint(const TFPoint& AValue) { FForBiddenSnapPoint = AValue; }
  const TSnapData& GetSnapData() const { return FSnapData; }

  // As a client of the view: the glyph is drawn on each frame; a new scale or position snaps
  // again at the cursor.
  bool Paint(TDC& DC) override;
  bool ScaleChanged() override;
  bool PictureMoved() override;

private:
  struct TPass;
  TkvDrawingNavigator* View() const;
  TFPoint RealPoint(double X, double Y) const;
  TSnapData Pass(int32_t X, int32_t Y);
  bool CanSnapEntities() const;
  void IntersectionSearch(TPass& P, int32_t X, int32_t Y);
  void ElementSnap(TPass& P, int32_t X, int32_t Y);
  void TrackingUpdate(TObjectSnapMode ACurrentKind);
  void Resnap();
  void BindPicture(TkvCADImage* AImg);
  void AttachSelectionMatrix();

  const TFPoint* FBasePoint = nullptr;
  TkvCADImage* FImg = nullptr;
  TkvDXFEntity* FInsert = nullptr;
  bool FIsTimeForTrace = false;
  std::unique_ptr<TkvObjectSnap> FObjectSnap;
  TkvCustomControl* FControl = nullptr;
  TkvSelectionMatrix* FSelectionMatrix = nullptr;
  std::unique_ptr<TSnapMarker> FSnapMarker;
  TkvDXFEntity* FSnappedEntity = nullptr;
  TkvDXFEntity* FSnappedEntityForTrace = nullptr;
  TkvDXFEntity* FSnappedEntityForTraceTwo = nullptr;
  TObjectSnapState FSnapMask;
  uint32_t FTime = 0;
  bool FUpdating = false;
  bool FIsNewPointAdded = true;
  std::unique_ptr<TkvTracers> FTracers;
  TFPoint FForBiddenSnapPoint;
  TSnapData FSnapData;
  // The view this controller is a client of (the control may be gone by the time it is freed).
  TkvDrawingNavigator* FClientOf = nullptr;
};
