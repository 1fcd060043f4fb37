#pragma once
// Style fills: the paint servers of SVG drawings, a linear or radial gradient with colour stops
// or a tile made of entities. Plain objects, not entities: fills refer to them, and a style marked
// local belongs to one fill only.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/kvConstsRecords.h"
#include "model/DXFEntity.h"

class TkvDXFConverter;
class TkvIntegerList;
class TkvSingleList;

enum TkvStyleFillUnits : uint8_t { sfUserSpaceOnUse, sfObjectBoundingBox };
enum TkvStyleGradSpreadMethod : uint8_t { smPad, smReflect, smRepeat };

class TkvCADStyleFill {
public:
  TkvCADStyleFill() = default;
  virtual ~TkvCADStyleFill();
  TkvCADStyleFill(const TkvCADStyleFill&) = delete;
  TkvCADStyleFill& operator=(const TkvCADStyleFill&) = delete;

  // A new empty object of the same class.
  virtual std::unique_ptr<TkvCADStyleFill> NewInstance() const;
  // The style this one inherits from; not owned. Gradients take only gradients and patterns only
  // patterns (anything else becomes nullptr).
  TkvCADStyleFill* GetHRef() const { return FRef; }
  virtual void SetHRef(TkvCADStyleFill* Value) { FRef = Value; }
  // Flags, reference, transform and values of another style fill.
  virtual void Assign(const TkvCADStyleFill& AObj);
  virtual void CheckParams() {}

  uint8_t GetFlags() const { return FFlags; }
  void SetFlags(uint8_t Value) { FFlags = Value; }
  bool GetLocal() const { return (FFlags & cLocal) != 0; }
  void SetLocal(bool Value) { SetFlag(cLocal, Value); }
  TkvStyleFillUnits GetUnits() const {
    return (FFlags & cUnits) ? sfObjectBoundingBox : sfUserSpaceOnUse;
  }
  void SetUnits(TkvStyleFillUnits Value) { SetFlag(cUnits, Value == sfObjectBoundingBox); }

  // The identity when none is stored.
  TFMatrix GetTransform() const;
  // The identity drops the stored matrix.
  void SetTransform(const TFMatrix& Value);
  bool HasTransform() const { return FTransform != nullptr; }

  double GetX1() const { return FValues[0]; }
  double GetY1() const { return FValues[1]; }
  double GetX2() const { return FValues[2]; }
  double GetY2() const { return FValues[3]; }
  double GetR() const { return FValues[4]; }
  void SetX1(double Value) { FValues[0] = Value; }
  void SetY1(double Value) { FValues[1] = Value; }
  void SetX2(double Value) { FValues[2] = Value; }
  void SetY2(double Value) { FValues[3] = Value; }
  void SetR(double Value) { FValues[4] = Value; }
  TFPoint GetPoint1() const { return {FValues[0], FValues[1], 0}; }
  TFPoint GetPoint2() const { return {FValues[2], FValues[3], 0}; }

protected:
  static constexpr uint8_t cLocal = 0x01, cUnits = 0x02, cLinear = 0x04, cReflect = 0x08,
                           cRepeat = 0x10, cContentUnits = 0x20;
  void SetFlag(uint8_t AMask, bool AOn) {
    FFlags = uint8_t(AOn ? FFlags | AMask : FFlags & ~AMask);
  }

  uint8_t FFlags = 0;
  TkvCADStyleFill* FRef = nullptr;

private:
  std::unique_ptr<TFMatrix> FTransform;
  std::array<double, 5> FValues{};
};

class TkvCADStyleGradient : public TkvCADStyleFill {
public:
  // A colour stop; the colour's 32 bits are kept as given.
  struct TStop {
    int32_t Color;
    float Offset;
  };

  std::unique_ptr<TkvCADStyleFill> NewInstance() const override;
  void SetHRef(TkvCADStyleFill* Value) override;
  // Also the stops.
  void Assign(const TkvCADStyleFill& AObj) override;
  // Sorts the stops by offset, takes them to percentages clamped to 0..100 (fractions unless the
  // last is 10 or more) and repeats the end colours at 0 and 100. Only with two stops or more.
  void CheckParams() override;

  bool GetLinear() const { return (FFlags & cLinear) != 0; }
  void SetLinear(bool Value) { SetFlag(cLinear, Value); }
  TkvStyleGradSpreadMethod GetSpreadMethod() const;
  void SetSpreadMethod(TkvStyleGradSpreadMethod Value);
  // Radial names of the values.
  TFPoint GetPointC() const { return GetPoint1(); }
  TFPoint GetPointF() const { return GetPoint2(); }

  void AddStops(int32_t AColor, double AOffset);
  const std::vector<TStop>& GetOwnStops() const { return FStops; }
  // The stops in force: the own ones, else those along the chain of gradients this one refers
  // to. A chain that comes back to a gradient already seen ends there.
  const std::vector<TStop>* GetEffectiveStops() const;
  bool HasStops() const;
  // The stop colours (reversed for a radial gradient) and their offsets times 0.01; nothing
  // without stops.
  void GetPositionColors(TkvSingleList& APos, TkvIntegerList& AColor) const;

private:
  std::vector<TStop> FStops;
};

class TkvCADStylePattern : public TkvCADStyleFill {
public:
  ~TkvCADStylePattern() override;
  std::unique_ptr<TkvCADStyleFill> NewInstance() const override;
  void SetHRef(TkvCADStyleFill* Value) override;
  // Also a copy of every entity of the source, in place of the own ones.
  void Assign(const TkvCADStyleFill& AObj) override;

  TkvStyleFillUnits GetContentUnits() const {
    return (FFlags & cContentUnits) ? sfObjectBoundingBox : sfUserSpaceOnUse;
  }
  void SetContentUnits(TkvStyleFillUnits Value) {
    SetFlag(cContentUnits, Value == sfObjectBoundingBox);
  }
  double GetWidth() const { return GetX2(); }
  double GetHeight() const { return GetY2(); }
  void SetWidth(double Value) { SetX2(Value); }
  void SetHeight(double Value) { SetY2(Value); }
  TFPoint GetSize() const { return GetPoint2(); }

  // The pattern takes the entity.
  void AddEntity(TkvEntityPtr<> AEntity);
  TkvDXFEntity* GetEntity(int32_t AIndex) const { return FEntities[size_t(AIndex)].get(); }
  int32_t Count() const { return int32_t(FEntities.size()); }
  std::vector<TkvDXFEntity*> GetEntities() const;

  // Loads every entity through the document and takes the box of them all.
  void Loaded(TkvDXFConverter* AConverter);
  void Iterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
               const TkvCADEntityProc& FinishProc);
  const TFRect& GetBox() const { return FBox; }
  // Width and height of the box of the entities.
  TFPoint GetContainerSize() const;

  // A view box without a positive width and height clears the stored one.
  void SetViewBox(const TkvViewBox& Value);
  // A zero view box when none is stored.
  TkvViewBox GetViewBox() const;
  // The view box when there is one, else the box of the entities.
  TFRect GetContainerBox() const;

  // Where a content point P lands in a tile: (P.X * SX + DX, P.Y * SY + DY) from the tile's
  // corner of the smallest coordinates.
  struct TContentMap {
    double SX = 1, SY = 1, DX = 0, DY = 0;
  };
  // The tile of a fill whose box is AFillBox (in the fill's own units, where the pattern's
  // space is placed by GetTransform): corner (Left, Bottom) and size. Bounding-box units take
  // their hundredths of the box, whose smallest corner is their origin.
  TFRect GetTileRect(const TFRect& AFillBox) const;
  // The content mapped onto a tile of ATileWidth x ATileHeight: the view box fitted as its
  // aspect-ratio mode says, else content in units of a fill box of
  // ABoxWidth x ABoxHeight when the content is in bounding-box units, else as it stands.
  TContentMap GetContentMap(double ATileWidth, double ATileHeight, double ABoxWidth,
                            double ABoxHeight) const;
  // The part of the content space that lands on the tile (Top the larger Y).
  static TFRect TileContentBox(const TContentMap& AMap, double ATileWidth, double ATileHeight);

private:
  TFRect FBox = BadFRect;
  std::vector<TkvEntityPtr<>> FEntities;
  std::unique_ptr<TkvViewBox> FViewBox;
};
