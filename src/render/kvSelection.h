#pragma once
// The two pixel-sized buffers that find what lies under the mouse:
// - TkvSelectionMatrix, a picking bitmap: every entity is drawn into it a second time in the
//   colour of its index in a list, so that a pixel read back names the entity;
// - TkvSnapMatrix, one cell per pixel of the view, each holding the snap record the last draw
//   stored there.
// The pen and brush of the picking bitmap are plain values selected into its device context
// (drawn without antialiasing, so that an index colour comes back unchanged). There are no stock
// objects whose colour is set on the device context: re-selecting a value costs nothing here.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/kvConstsRecords.h"
#include "platform/DC.h"
#include "render/kvCanvasStyles.h"

class TkvList;

enum TkvSearchMode : uint8_t { smPoint, smSnail, smFillability };
// How a viewport is registered: by its frame only, or by its whole area.
enum TkvViewPortMode : uint8_t { vmEdge, vmFill };
// What an item of the picking list is: a drawing entity or a marker of the viewer's tools.
enum TkvTypeElement : uint8_t { teEntity, teMarker };

// Settings of a pen or brush bound to one device context; Valid tells whether the context holds
// the present settings.
class TkvSimpleGraphicsObject {
public:
  TkvSimpleGraphicsObject() = default;
  virtual ~TkvSimpleGraphicsObject() = default;
  TkvSimpleGraphicsObject(const TkvSimpleGraphicsObject&) = delete;
  TkvSimpleGraphicsObject& operator=(const TkvSimpleGraphicsObject&) = delete;

  // Selects the settings into the bound context (when there is one) and marks them valid.
  virtual void CreateHandle() { FValid = true; }
  // No stock objects with a settable colour exist here.
  virtual bool IsDCObjectSupported() const { return false; }

  TDC* GetLinkCanvas() const { return FLinkCanvas; }
  // Binds the object; the new context gets the settings on the next CreateHandle.
  void SetLinkCanvas(TDC* ACanvas) {
    FLinkCanvas = ACanvas;
    FValid = false;
  }
  bool GetValid() const { return FValid; }

protected:
  void Invalidate() { FValid = false; }
  TDC* FLinkCanvas = nullptr;
  bool FValid = false;
};

class TkvSimplePen : public TkvSimpleGraphicsObject {
public:
  void CreateHandle() override;
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  int32_t GetWidth() const { return FWidth; }
  void SetWidth(int32_t Value);
  TCanvasPenStyle GetStyle() const { return FStyle; }
  void SetStyle(TCanvasPenStyle Value);

private:
  TColor FColor = 0xFFFFFF;
  int32_t FWidth = 1;
  TCanvasPenStyle FStyle = psSolid;
};

class TkvSimpleBrush : public TkvSimpleGraphicsObject {
public:
  void CreateHandle() override;
  TColor GetColor() const { return FColor; }
  // A colour change turns a clear brush solid.
  void SetColor(TColor Value);
  TCanvasBrushStyle GetStyle() const { return FStyle; }
  void SetStyle(TCanvasBrushStyle Value);

private:
  TColor FColor = 0xFFFFFF;
  TCanvasBrushStyle FStyle = bsClear;
};

class TkvSelectionMatrix {
public:
  // Items past this count can no longer be told from the empty colour.
  static constexpr int32_t MaxElements = 0xFFFFFE;

  // A 1 x 1 bitmap until the picture sizes it to its view.
  TkvSelectionMatrix();
  ~TkvSelectionMatrix();
  TkvSelectionMatrix(const TkvSelectionMatrix&) = delete;
  TkvSelectionMatrix& operator=(const TkvSelectionMatrix&) = delete;

  // Registers AVal (nil registers nothing) and makes pen and brush draw the last index.
  void AddElement(void* AVal, TkvTypeElement AType);
  // Re-selects pen and brush when either changed.
  void Changed();
  // Markers: the marker list goes. Entities: their entries become nil while markers exist
  // (indexes stay), else the list is emptied.
  void ClearElements(TkvTypeElement AType);
  void ClearRect(const TRect& ARect);
  // Forgets every item and clears the clip box of the bitmap.
  void ClearFull();
  // The item under (X, Y) by the search mode; nil when nothing is there.
  void* GetElementInMatrix(int32_t X, int32_t Y);
  // Every item whose index occurs in the window of Precision around (X, Y), column by column.
  void GetElements(int32_t X, int32_t Y, std::vector<void*>& AList, bool AUniq);
  void GetElements(int32_t X, int32_t Y, TkvList& AList);
  // The distinct items of one kind (all of them, or those whose index shows in the bitmap), in
  // ascending address order.
  void GetElementsVis(std::vector<void*>& AList, bool AFull, TkvTypeElement AType);
  // The spiral search for any item from AStartPoint; AFindedPoint is the last pixel examined.
  bool FindNearestPoint(const TPoint& AStartPoint, TPoint& AFindedPoint);
  // Every occurrence becomes nil; the other indexes stay valid.
  void RemoveElement(const void* AElement, TkvTypeElement AType);
  void RemoveElements(const std::vector<void*>& AElements, TkvTypeElement AType);
  // Pushes the clip of the bitmap's context (none when there is none); answers the stack count.
  int32_t SaveClipRGN();
  // Pops and selects the clip; -1 on an empty stack, else the remaining count.
  int32_t RestoreClipRGN();
  bool IsOverflow() const { return int64_t(FEntities.size()) > MaxElements; }
  // Settings, bitmap, entity list and colours; the markers stay.
  void Assign(const TkvSelectionMatrix& Source);

  const TPoint& GetPointByEntity() const { return FPointByEntity; }
  int32_t GetPrecision() const { return FPrecision; }
  // A negative value stores 3.
  void SetPrecision(int32_t Value) { FPrecision = Value < 0 ? 3 : Value; }
  TkvSearchMode GetSearchMode() const { return FSearchMode; }
  void SetSearchMode(TkvSearchMode Value) { FSearchMode = Value; }
  TkvViewPortMode GetViewPortMode() const { return FViewPortMode; }
  void SetViewPortMode(TkvViewPortMode Value) { FViewPortMode = Value; }
  // The picking bitmap and its device context (one object here).
  TDC& GetBitmap() const { return *FBitMap; }
  TDC& GetHandle() const { return *FBitMap; }
  TkvSimplePen& GetPen() { return FLinkPen; }
  TkvSimpleBrush& GetBrush() { return FLinkBrush; }
  // The colour the next item will get.
  int32_t GetCurrColor() const { return int32_t(FEntities.size()); }
  TColor GetFontColor() const { return FBitMap->GetTextColor(); }
  void SetFontColor(TColor Value) { FBitMap->SetTextColor(Value); }
  TSize GetSize() const { return {FBitMap->GetWidth(), FBitMap->GetHeight()}; }
  // Each side changes only when the new value is above 0; the pixels of the overlapping part
  // are kept and new ones hold nothing.
  void SetSize(const TSize& Value);
  int32_t Count() const { return int32_t(FEntities.size()); }
  void* GetEntity(int32_t AIndex) const;

private:
  // The colour of a pixel; the empty colour outside the bitmap.
  TColor PixelColor(int32_t X, int32_t Y) const;
  bool IsIndex(TColor AColor) const { return AColor < TColor(FEntities.size()); }
  void* ItemOf(TColor AColor) const;
  // Spiral from (X0, Y0), starting with that pixel; APos ends on the last pixel examined.
  // ATarget < 0: any index; otherwise that colour. Answers the colour matched, or the colour of
  // the last pixel when none matched.
  TColor Snail(int32_t X0, int32_t Y0, int64_t ATarget, TPoint& APos) const;
  int64_t WindowCount(int32_t X0, int32_t Y0) const;
  void BindTools();

  TPoint FPointByEntity;
  int32_t FPrecision = 3;
  std::unique_ptr<TDC> FBitMap;
  TkvSimplePen FLinkPen;
  TkvSimpleBrush FLinkBrush;
  // Clips of the bitmap's context saved by SaveClipRGN; nothing saved means no clip.
  std::vector<std::optional<Region>> FRegions;
  TkvSearchMode FSearchMode = smFillability;
  TkvViewPortMode FViewPortMode = vmEdge;
  std::vector<void*> FEntities;
  std::unique_ptr<std::vector<void*>> FMarkers;
};

// One cell per pixel of the visible area, column by column; cells point into a pool of records
// that grows in blocks of 10000 and never moves them.
class TkvSnapMatrix {
public:
  static constexpr int32_t BlockSize = 10000;

  TkvSnapMatrix();
  ~TkvSnapMatrix();
  TkvSnapMatrix(const TkvSnapMatrix&) = delete;
  TkvSnapMatrix& operator=(const TkvSnapMatrix&) = delete;

  // Sizes of 0 or less become 1; every cell is emptied.
  void Resize(int32_t AColsCount, int32_t ARowsCount);
  // Empties every cell and hands the pool out again from its start.
  void Clear();
  // The next pool record, not cleared: the caller fills every field.
  TSnapData* CreateNewData();
  bool IsCellValid(int32_t ACol, int32_t ARow) const {
    return ACol >= 0 && ACol < FColsCount && ARow >= 0 && ARow < FRowsCount;
  }
  TSnapData* GetCell(int32_t ACol, int32_t ARow) const;
  // Stores Value; an earlier record of another entity becomes Value's intersected entity.
  void SetCell(int32_t ACol, int32_t ARow, TSnapData* Value);
  TSnapData* ReleaseCell(int32_t ACol, int32_t ARow);
  void ClearCell(int32_t ACol, int32_t ARow);
  void ClearData(TSnapData** APtr);
  // The first cell holding AData in storage order; (-1, -1) when none does.
  TPoint IndexOf(const TSnapData* AData) const;
  TPoint RemoveData(const TSnapData* AData);
  // Sides put in order, cut to the grid, bounds included.
  void ClearRect(const TRect& ARect);

  int32_t GetColsCount() const { return FColsCount; }
  int32_t GetRowsCount() const { return FRowsCount; }
  TColor GetBackColor() const { return FBackColor; }
  void SetBackColor(TColor Value) { FBackColor = Value; }
  // Records handed out since the last Clear.
  int32_t GetCount() const { return FCount; }

private:
  TSnapData*& Cell(int32_t ACol, int32_t ARow) {
    return FCells[size_t(ARow) + size_t(ACol) * size_t(FRowsCount)];
  }

  TColor FBackColor = 0;
  int32_t FRowsCount = 1;
  int32_t FColsCount = 1;
  std::vector<TSnapData*> FCells;
  std::vector<std::unique_ptr<TSnapData[]>> FMemoryCash;
  int32_t FCount = 0;
};
