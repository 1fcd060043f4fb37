#pragma once
// The SVG elements other than paths and text: groups and nested viewports, the simple shapes,
// raster images and links (use). Each keeps its geometry in SVG user units and generates plain
// entities into its private block at every load.
#include <memory>
#include <string>
#include <vector>

#include "foundation/kvConstsRecords.h"
#include "readers/svg_dwf_stl/SVGContainer.h"

class TGraphic;
class TPicture;

// g, a, symbol, switch content and the definitions: the children live in the private block.
class TkvSVGGroup : public TkvSVGContainer {
  KV_ENTITY_CLASS(TkvSVGGroup)
public:
  using TPolygon = std::vector<TFPoint>;
  TsvgEntity GetSVGType() const override { return svgGroup; }
  void BuildEntities() override;
  bool BuildKeepsChildren() const override { return true; }
  TFMatrix GetTransform() const override;
  TFRect GetBox() const override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  void WriteExtData(TkvCADExtendedData* AData) override;
  void ReadExtData(int32_t ACode, TkvCADExtendedData* AData, int32_t AIndex) override;

  bool HasViewBox() const { return FViewBox != nullptr; }
  // An all-zero box without one.
  TkvViewBox GetViewBox() const { return FViewBox ? *FViewBox : TkvViewBox{}; }
  // A box without positive width and height removes it.
  void SetViewBox(const TkvViewBox& Value);

  // Clip outlines: one polygon, or several with APolyPoints (combined by exclusive or).
  void CreateClipPoints(bool APolyPoints, const std::vector<TPolygon>* ALink = nullptr);
  void AddClipPoint(double AX, double AY, double AZ);
  void ClearClipPoints();
  const std::vector<TPolygon>& GetClipPoints() const { return FClipPoints; }
  bool GetClipPolyPoints() const { return FClipPolyPoints; }
  bool HasClip() const { return FViewBox || !FClipPoints.empty(); }

private:
  std::unique_ptr<TFRect> FClipBox;
  std::vector<TPolygon> FClipPoints;
  bool FClipPolyPoints = false;
  std::unique_ptr<TkvViewBox> FViewBox;
};

// A nested svg element: its content placed at x, y and fitted into width and height.
class TkvSVGGroupDim : public TkvSVGGroup {
  KV_ENTITY_CLASS(TkvSVGGroupDim)
public:
  TsvgEntity GetSVGType() const override { return svgGroupDim; }
  TFMatrix GetTransform() const override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  void WriteExtData(TkvCADExtendedData* AData) override;
  void ReadExtData(int32_t ACode, TkvCADExtendedData* AData, int32_t AIndex) override;

  double GetX1() const { return FPoint1 ? FPoint1->X : 0; }
  double GetY1() const { return FPoint1 ? FPoint1->Y : 0; }
  double GetWidth() const { return FSize ? FSize->X : 0; }
  double GetHeight() const { return FSize ? FSize->Y : 0; }
  bool HasPoint1() const { return FPoint1 != nullptr; }
  bool HasSize() const { return FSize != nullptr; }
  // (0, 0) drops the value.
  void SetPoint1(const TF2DPoint& Value);
  void SetSize(const TF2DPoint& Value);

private:
  std::unique_ptr<TF2DPoint> FPoint1;
  std::unique_ptr<TF2DPoint> FSize;
};

// The base of the leaf elements: no children; the block is rebuilt at every load.
class TkvSVGEntity : public TkvSVGContainer {
  KV_ENTITY_CLASS(TkvSVGEntity)
public:
  TsvgEntity GetSVGType() const override { return svgEntity; }
  int32_t AddEntity(TkvEntityPtr<> AEntity) override { return -1; }
  void ClearEntities() override;
};

class TkvSVGPoint : public TkvSVGEntity {
  KV_ENTITY_CLASS(TkvSVGPoint)
public:
  TsvgEntity GetSVGType() const override { return svgPoint; }
  int32_t GetPropertiesKind() const override { return 1; }
  void BuildEntities() override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  void WriteExtData(TkvCADExtendedData* AData) override;
  void ReadExtData(int32_t ACode, TkvCADExtendedData* AData, int32_t AIndex) override;
  TF2DPoint GetPoint1() const { return FPoint1; }
  void SetPoint1(const TF2DPoint& Value) { FPoint1 = Value; }
  double GetX1() const { return FPoint1.X; }
  double GetY1() const { return FPoint1.Y; }
  void SetX1(double Value) { FPoint1.X = Value; }
  void SetY1(double Value) { FPoint1.Y = Value; }

private:
  TF2DPoint FPoint1{};
};

class TkvSVGCircle : public TkvSVGPoint {
  KV_ENTITY_CLASS(TkvSVGCircle)
public:
  TsvgEntity GetSVGType() const override { return svgCircle; }
  void BuildEntities() override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  void WriteExtData(TkvCADExtendedData* AData) override;
  void ReadExtData(int32_t ACode, TkvCADExtendedData* AData, int32_t AIndex) override;
  virtual double GetRadius() const { return FRadius; }
  virtual void SetRadius(double Value) { FRadius = Value; }

protected:
  double FRadius = 0;
};

class TkvSVGEllipse : public TkvSVGCircle {
  KV_ENTITY_CLASS(TkvSVGEllipse)
public:
  TsvgEntity GetSVGType() const override { return svgEllipse; }
  void BuildEntities() override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  void WriteExtData(TkvCADExtendedData* AData) override;
  void ReadExtData(int32_t ACode, TkvCADExtendedData* AData, int32_t AIndex) override;
  double GetRadius() const override { return 0; }
  void SetRadius(double Value) override {}
  double GetRX() const { return FRadius; }
  double GetRY() const { return FRY; }
  void SetRX(double Value) { FRadius = Value; }
  void SetRY(double Value) { FRY = Value; }

private:
  double FRY = 0;
};

class TkvSVGLine : public TkvSVGPoint {
  KV_ENTITY_CLASS(TkvSVGLine)
public:
  TsvgEntity GetSVGType() const override { return svgLine; }
  void BuildEntities() override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  void WriteExtData(TkvCADExtendedData* AData) override;
  void ReadExtData(int32_t ACode, TkvCADExtendedData* AData, int32_t AIndex) override;
  TF2DPoint GetPoint2() const { return FPoint2; }
  void SetPoint2(const TF2DPoint& Value) { FPoint2 = Value; }
  void SetX2(double Value) { FPoint2.X = Value; }
  void SetY2(double Value) { FPoint2.Y = Value; }

private:
  TF2DPoint FPoint2{};
};

class TkvSVGRect : public TkvSVGPoint {
  KV_ENTITY_CLASS(TkvSVGRect)
public:
  TsvgEntity GetSVGType() const override { return svgRect; }
  void BuildEntities() override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  void WriteExtData(TkvCADExtendedData* AData) override;
  void ReadExtData(int32_t ACode, TkvCADExtendedData* AData, int32_t AIndex) override;
  double GetRX() const { return FRX; }
  double GetRY() const { return FRY; }
  void SetRX(double Value) { FRX = Value; }
  void SetRY(double Value) { FRY = Value; }
  double GetWidth() const { return FSize.X; }
  double GetHeight() const { return FSize.Y; }
  void SetWidth(double Value) { FSize.X = Value; }
  void SetHeight(double Value) { FSize.Y = Value; }
  TF2DPoint GetSize() const { return FSize; }

protected:
  // The outline (eight vertices with corner bulges when rounded).
  TkvEntityPtr<> MakeOutline() const;

private:
  double FRX = 0;
  double FRY = 0;
  TF2DPoint FSize{};
};

class TkvSVGImageEnt : public TkvSVGRect {
  KV_ENTITY_CLASS(TkvSVGImageEnt)
public:
  TkvSVGImageEnt();
  ~TkvSVGImageEnt() override;
  TsvgEntity GetSVGType() const override { return svgImage; }
  void BuildEntities() override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  void FreeOwnedData() override;
  void CreateFill(TkvDXFEntity* AEntity) override {}
  void CreateFillByList(std::span<TkvDXFEntity* const> AList) override {}
  // A copy of the graphic; nullptr removes the picture.
  void SetImage(const TGraphic* AImg);
  TGraphic* GetImg() const;
  // The picture becomes a plain bitmap; a failure leaves the element without picture.
  void ConvertToBitmap();

private:
  std::unique_ptr<TPicture> FPicture;
};

// polyline and polygon.
class TkvSVGPoly : public TkvSVGEntity {
  KV_ENTITY_CLASS(TkvSVGPoly)
public:
  TsvgEntity GetSVGType() const override { return svgPolyline; }
  void BuildEntities() override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  void WriteExtData(TkvCADExtendedData* AData) override;
  void ReadExtData(int32_t ACode, TkvCADExtendedData* AData, int32_t AIndex) override;
  void AddPoint(const TFPoint& APoint) { FPoints.push_back({APoint.X, APoint.Y}); }
  void AddPointCoords(double AX, double AY) { FPoints.push_back({AX, AY}); }
  void ClearPoints() { FPoints.clear(); }
  const std::vector<TF2DPoint>& GetPoints() const { return FPoints; }
  bool GetClosed() const { return FSVGFlags & 1; }
  void SetClosed(bool Value) { FSVGFlags = uint8_t(Value ? FSVGFlags | 1 : FSVGFlags & ~1); }

private:
  std::vector<TF2DPoint> FPoints;
  uint8_t FSVGFlags = 0;
};

// An element that refers to another by id.
class TkvSVGLink : public TkvSVGEntity {
  KV_ENTITY_CLASS(TkvSVGLink)
public:
  TsvgEntity GetSVGType() const override { return svgLink; }
  void BuildEntities() override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  void WriteExtData(TkvCADExtendedData* AData) override;
  void ReadExtData(int32_t ACode, TkvCADExtendedData* AData, int32_t AIndex) override;
  // The class a target must be of.
  virtual bool AcceptsTarget(const TkvSVGContainer* ATarget) const { return ATarget != nullptr; }
  // The definitions first, then the layouts' blocks in order.
  void FindEref(TkvDXFConverter* AConverter);
  TkvSVGContainer* GetEref() const { return FEref; }
  void SetEref(TkvSVGContainer* Value) { FEref = Value; }
  const std::string& GetHref() const { return FHref; }
  void SetHref(const std::string& Value) {
    FHref = Value;
    FEref = nullptr;
  }

private:
  TkvSVGContainer* FEref = nullptr;
  std::string FHref;
};

class TkvSVGUse : public TkvSVGLink {
  KV_ENTITY_CLASS(TkvSVGUse)
public:
  TsvgEntity GetSVGType() const override { return svgUse; }
  int32_t GetPropertiesKind() const override { return 1; }
  void BuildEntities() override;
  TFMatrix GetTransform() const override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  void WriteExtData(TkvCADExtendedData* AData) override;
  void ReadExtData(int32_t ACode, TkvCADExtendedData* AData, int32_t AIndex) override;
  TF2DPoint GetPoint1() const { return FPoint1; }
  void SetPoint1(const TF2DPoint& Value) { FPoint1 = Value; }
  TF2DPoint GetSize() const { return FSize; }
  void SetSize(const TF2DPoint& Value) { FSize = Value; }
  void SetX1(double Value) { FPoint1.X = Value; }
  void SetY1(double Value) { FPoint1.Y = Value; }
  void SetWidth(double Value) { FSize.X = Value; }
  void SetHeight(double Value) { FSize.Y = Value; }

private:
  TF2DPoint FPoint1{};
  TF2DPoint FSize{};
  // The elements the last build cloned (its own and its clones' uses'), counted in the
  // document's bound.
  int64_t FCloned = 0;
};

// The first SVG element with that id in ABlock, depth first through groups (exact comparison).
TkvSVGContainer* FindSVGEntityByID(const std::string& AID, const TkvDXFEntity* ABlock);
// The placement of a nested viewport's content (see TkvSVGGroupDim).
TFMatrix GetViewBoxMatrix(const TkvViewBox* AViewBox, const TF2DPoint* AOrigin,
                          const TF2DPoint* ASize, const TFRect& ABox);
// Every SVG element of the block (groups first their own blocks) through the document's Loads.
void LoadSVGContainers(TkvDXFConverter* AConverter, TkvDXFEntity* ABlock);
// The bulge of a circular corner of radius ARadius between the two points; 0 for a straight one.
double GetCornerBulge(const TFPoint& P1, const TFPoint& P2, double ARadius);
// The sixteen element classes under the group name "SVG".
void RegisterSVGEntityClasses();
