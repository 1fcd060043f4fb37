#pragma once
// The OLE2FRAME entity: an embedded object kept as the bytes of its structured storage and
// placed in the rectangle of two corners. Loading opens the storage; the object draws the
// presentation the storage caches for it.
#include <cstdint>
#include <memory>
#include <string>

#include "model/entities/VertexBase.h"
#include "platform/Types.h"

class TBitmap;
class TCompoundFile;
class TOleObject;

class TkvDXFOle2Frame : public TkvDXFCustomVertex {
  KV_ENTITY_CLASS(TkvDXFOle2Frame)
public:
  TkvDXFOle2Frame();
  ~TkvDXFOle2Frame() override;
  void Init() override;

  // The storage bytes exactly as the drawing holds them.
  const std::string& GetBinaryData() const { return FBinaryData; }
  void SetBinaryData(std::string Value) { FBinaryData = std::move(Value); }
  // The loaded object, or nullptr (no data, unreadable storage, nothing it can show).
  const TOleObject* GetOleObject() const { return FOleObject.get(); }
  const TCompoundFile* GetStorage() const { return FStorage.get(); }
  // The second corner; the first is the point.
  const TFPoint& GetPoint1() const { return FPoint1; }
  void SetPoint1(const TFPoint& Value) { FPoint1 = Value; }
  uint8_t GetOLEObjectType() const { return FOLEObjectType; }
  void SetOLEObjectType(uint8_t Value) { FOLEObjectType = Value; }
  // The draw aspect asked of the object (1 the content).
  uint8_t GetAspect() const { return FAspect; }
  void SetAspect(uint8_t Value) { FAspect = Value; }
  int32_t GetTileModeDescriptor() const { return FTileModeDescriptor; }
  void SetTileModeDescriptor(int32_t Value) { FTileModeDescriptor = Value; }

  // Lets go of the object and its storage.
  void ReleaseOleObject();

  // The box of the two corners.
  TFRect GetBox() const override;
  TkvCADEntities GetEntType() const override { return ceOle2Frame; }
  void ReleaseLinks() override;
  // Opens the storage and loads its object; any failure leaves no object, silently.
  void Loaded(TkvDXFConverter* AConverter) override;
  // Not the tile mode; the object is rebuilt by the next load.
  void AssignEntity(const TkvDXFEntity* Source) override;

private:
  std::string FBinaryData;
  std::unique_ptr<TCompoundFile> FStorage;
  std::unique_ptr<TOleObject> FOleObject;
  TFPoint FPoint1{};
  uint8_t FOLEObjectType = 2;
  uint8_t FAspect = 1;
  int32_t FTileModeDescriptor = 0;
};

// Renders AFrame's object into ABitmap (24 bits, cleared to the window colour): at the object's
// own extent in screen pixels when it has one under 16777216 pixels, otherwise at the size of
// ARect, or, when AWidth x AHeight passes 16777216, at 4096 pixels on the longer side in the
// ratio AWidth : AHeight. Without an object the bitmap stays plain.
void DrawOleToBitmap(const TkvDXFOle2Frame& AFrame, const TRect& ARect, TBitmap& ABitmap,
                     double AWidth, double AHeight);
