#pragma once
// An insert whose visible part is limited to a rectangle in the owner's coordinates; the plot
// readers make them and the renderer clips the block to the rectangle while it draws it.
#include "model/entities/Insert.h"

class TkvCADClipInsert : public TkvDXFInsert {
  KV_ENTITY_CLASS(TkvCADClipInsert)
public:
  // The insert's box cut to the clip rectangle in X and Y.
  TFRect GetBox() const override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  // Moves the clip rectangle along with the insert.
  void SetPoint(const TFPoint& Value) override;

  const TFRect& GetClipBox() const { return FClipBox; }
  void SetClipBox(const TFRect& Value) { FClipBox = Value; }

private:
  TFRect FClipBox = BadFRect;
};
