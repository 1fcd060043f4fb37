#pragma once
// Bodies in boundary representation: the container base (a group with one pen for the whole
// body), the ACIS entities (3DSOLID, REGION, BODY) that keep their SAT text and parse it, the
// index faces that mesh their triangles on demand, and the containers of bodies that other
// readers build directly. The renderer walks them like groups.
#include <memory>
#include <string>
#include <vector>

#include "model/DXFContainers.h"
#include "model/kvMeshBuilderWrapper.h"

class TkvDXFPenLine;
class TkvBrepRoot;
class TkvBrepFace;
class TStream;

class TkvBrepEntity : public TkvDXFGroup {
  KV_ENTITY_CLASS(TkvBrepEntity)
public:
  // The children are made from the body's data when it loads.
  void SubEntitiesToXML(TkvNode* ANode, TkvXMLModes AMode) override {}
  TkvBrepEntity();
  ~TkvBrepEntity() override;

  TkvDXFPenLine* GetPen() const { return FPen.get(); }
  bool IsGraphicEntity() const override { return true; }
  TkvColorCAD GetColorCAD() const override;
  TFPoint GetExtrusion() const override;
  TkvLines* GetLines() const override;
  TkvDXFLineType* GetLineType() const override;
  double GetLineTypeScale() const override;
  // The pen's colour, the body's own and every child's.
  void SetColorCAD(const TkvColorCAD& Value) override;
  void SetLineType(TkvDXFEntity* Value) override;
  // Stores the absolute value.
  void SetLineTypeScale(double Value) override;
  // Deletes the substitute-group members this body added after FLastGroupIndex.
  void ClearGroup() override;
  // Proc with the body (no clip-area test), each child's walk, then FinishProc, also when a
  // child's walk raised.
  int32_t DoIterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                    const TkvCADEntityProc& FinishProc) override;
  void ReleaseLinks() override;
  // The pen's layer and line type too: a reader may have given it placeholders.
  void ResolveLinks(TkvDXFConverter* AConverter) override;
  void FreeOwnedData() override;
  // Layer "0" of the document when the body has none.
  void Loaded(TkvDXFConverter* AConverter) override;
  void AssignEntity(const TkvDXFEntity* Source) override;

  // The base passes the body's colour to every child again.
  virtual void BuildMesh(const TkvMeshParserParams& AParam, const TkvInitMeshBuilderData& AData);
  // Builds the parser parameters from AData and calls BuildMesh, only when a mesh builder is
  // available; nothing happens without one.
  void GetMeshBrep(const TkvInitMeshBuilderData& AData, double ADeviation);
  // The shared step of the index faces' FillGroup.
  bool FillGroupFromChildren(TkvDXFConverter* AConverter);
  // A job whose triangles go, as 3D faces, into AGroup (held in ACell while the job runs).
  static TkvInitMeshBuilderData PrepareTriangleRequest(TkvDXFGroup** ACell, int32_t AIndex);

protected:
  int32_t FLastGroupIndex = 0;

private:
  TkvEntityPtr<TkvDXFPenLine> FPen;
};

class TkvDXFACISEntity : public TkvBrepEntity {
  KV_ENTITY_CLASS(TkvDXFACISEntity)
public:
  TkvDXFACISEntity();
  ~TkvDXFACISEntity() override;

  TkvBrepRoot* GetBrep() const { return FBrepRoot.get(); }
  bool GetEncoded() const { return FEncoded; }
  void SetEncoded(bool Value) { FEncoded = Value; }
  char GetDelimiter() const { return FDelimiter; }
  void SetDelimiter(char Value) { FDelimiter = Value; }
  char GetEofStr() const { return FEofStr; }
  void SetEofStr(char Value) { FEofStr = Value; }
  bool GetIncorrectAttribsChecked() const { return FIncorrectAttribsChecked; }
  void SetIncorrectAttribsChecked(bool Value) { FIncorrectAttribsChecked = Value; }
  bool GetProprietaryDataDecoded() const { return FProprietaryDataDecoded; }
  void SetProprietaryDataDecoded(bool Value) { FProprietaryDataDecoded = Value; }
  bool GetSATDirect() const { return FSATDirect; }
  void SetSATDirect(bool Value) { FSATDirect = Value; }
  const std::vector<std::string>& GetProprietaryData() const { return FProprietaryData; }
  // Copies the lines and forgets the parse, so that the next Loaded parses again.
  void SetProprietaryData(const std::vector<std::string>& Value);
  // The faces the builder accepted, in acceptance order.
  const std::vector<TkvBrepFace*>& GetIndexFaceMap() const { return FIndexFaceMap; }
  std::vector<TkvBrepFace*>& IndexFaceMap() { return FIndexFaceMap; }

  // False when the file cannot be read.
  bool LoadFromFile(const std::string& AFileName);
  void LoadFromMemory(const void* AMem, int32_t ASize, bool ASATDirect);
  // SAT text, or SAB turned into SAT; the stream's position is kept.
  void LoadFromStream(TStream& AStream, bool ASATDirect);

  bool IsGroupNeeded() const override { return true; }
  void Clear(bool ADoFree) override;
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  // Parses once (the SAT parser builds the children), then the group's load.
  void Loaded(TkvDXFConverter* AConverter) override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  void BuildMesh(const TkvMeshParserParams& AParam, const TkvInitMeshBuilderData& AData) override;

private:
  void FreeParse();

  bool FEncoded = true;
  std::vector<std::string> FProprietaryData;
  bool FProprietaryDataDecoded = false;
  bool FIncorrectAttribsChecked = false;
  char FDelimiter = ' ';
  char FEofStr = '#';
  bool FSATDirect = false;
  TkvEntityPtr<TkvBrepRoot> FBrepRoot;
  TkvDXFConverter* FParcingConverter = nullptr;
  std::vector<TkvBrepFace*> FIndexFaceMap;
};

class TkvDXFRegion : public TkvDXFACISEntity {
  KV_ENTITY_CLASS(TkvDXFRegion)
public:
  TkvCADEntities GetEntType() const override { return ceRegion; }
  // Parsed but never meshed.
  void Loaded(TkvDXFConverter* AConverter) override;
  // One closed point list per loop of its wireframe, in world coordinates (a viewport clips
  // to them).
  std::vector<std::vector<TFPoint>> GetOutlines() const;
};

class TkvDXFBody : public TkvDXFACISEntity {
  KV_ENTITY_CLASS(TkvDXFBody)
public:
  TkvCADEntities GetEntType() const override { return ceBody; }
};

class TkvDXF3dSolid : public TkvDXFACISEntity {
  KV_ENTITY_CLASS(TkvDXF3dSolid)
public:
  TkvCADEntities GetEntType() const override { return ce3DSolid; }
};

// One accepted face of an ACIS body; its triangles come from the builder when a writer asks.
class TkvDXFACISIndexFace : public TkvBrepEntity {
  KV_ENTITY_CLASS(TkvDXFACISIndexFace)
public:
  TkvCADEntities GetEntType() const override { return ce3DSolid; }
  bool IsGroupNeeded() const override { return true; }
  bool IsGroupOwner() const override { return true; }
  bool FillGroup(TkvDXFConverter* AConverter) override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  TkvDXFACISEntity* GetOwnerBody() const { return FOwner; }
  void SetOwnerBody(TkvDXFACISEntity* Value) { FOwner = Value; }
  int32_t GetIndexFaceMap() const { return FIndexFaceMap; }
  void SetIndexFaceMap(int32_t Value) { FIndexFaceMap = Value; }
  double GetArea() const { return FArea; }
  void SetArea(double Value) { FArea = Value; }

private:
  TkvDXFACISEntity* FOwner = nullptr;
  int32_t FIndexFaceMap = 0;
  double FArea = 0;
};

// A body read from a 3D file by another reader; the builder meshes the file itself.
class TkvBrepGroup : public TkvBrepEntity {
  KV_ENTITY_CLASS(TkvBrepGroup)
public:
  bool IsGroupNeeded() const override { return true; }
  void FreeOwnedData() override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  void BuildMesh(const TkvMeshParserParams& AParam, const TkvInitMeshBuilderData& AData) override;
  virtual PkvContext GetContext() { return &FContext; }
  const std::string& GetFileName() const { return FName; }
  void SetFileName(const std::string& Value) { FName = Value; }

private:
  std::string FName;
  TkvContext FContext;
};

class TkvBrepGroupChild : public TkvBrepGroup {
  KV_ENTITY_CLASS(TkvBrepGroupChild)
public:
  void AssignEntity(const TkvDXFEntity* Source) override;
  // The owner's context; nullptr without owner.
  PkvContext GetContext() override;
  TkvBrepGroup* GetOwnerGroup() const { return FOwner; }
  void SetOwnerGroup(TkvBrepGroup* Value) { FOwner = Value; }

private:
  TkvBrepGroup* FOwner = nullptr;
};

class TkvBrepIndexFace : public TkvBrepGroupChild {
  KV_ENTITY_CLASS(TkvBrepIndexFace)
public:
  TkvCADEntities GetEntType() const override { return ceBrep; }
  bool IsGroupNeeded() const override { return true; }
  bool IsGroupOwner() const override { return true; }
  bool FillGroup(TkvDXFConverter* AConverter) override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  int32_t GetIndexFaceMap() const { return FIndexFaceMap; }
  void SetIndexFaceMap(int32_t Value) { FIndexFaceMap = Value; }
  TkvDXFEntity* GetReferenceToTopology() const { return FReferenceToTopology; }
  void SetReferenceToTopology(TkvDXFEntity* Value) { FReferenceToTopology = Value; }
  double GetArea() const { return FArea; }
  void SetArea(double Value) { FArea = Value; }

private:
  int32_t FIndexFaceMap = 0;
  TkvDXFEntity* FReferenceToTopology = nullptr;
  double FArea = 0;
};

// Mass properties of a body, shown as invisible attributes of its insert.
class TkvBrepObjectTopology : public TkvBrepGroupChild {
  KV_ENTITY_CLASS(TkvBrepObjectTopology)
public:
  KV_ENTITY_XML_FORM
  TFPoint FCenterMass;
  double FVolume = 0;
  double FArea = 0;
  std::string FOriginalName;
  TkvDXFEntity* FReferenceToContainer = nullptr;
};

// A stack of entities owned elsewhere.
class TkvStackObject {
public:
  void Push(TkvDXFEntity* AEntity) { FItems.push_back(AEntity); }
  // nullptr when empty.
  TkvDXFEntity* Pop();
  int32_t Count() const { return int32_t(FItems.size()); }
  // Frees every item and empties the stack.
  void Clear();

private:
  std::vector<TkvDXFEntity*> FItems;
};
