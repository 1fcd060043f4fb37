#pragma once
// A block reference: places a block at a point with a scale, a rotation and an extrusion, and
// carries the attribute values of this one reference. During a walk it composes its matrix into
// the walk record and walks the block, so every entity of a block is drawn once per reference.
#include <cstdint>
#include <memory>
#include <string>

#include "model/entities/PlanarMatrix.h"
#include "model/entities/VertexBase.h"

class TkvDXFBlock;
class TkvDXFBlockRecord;
class TkvDXFAttrib;
class TListNotify;

class TkvDXFInsert : public TkvDXFCustomVertex {
  KV_ENTITY_CLASS(TkvDXFInsert)
public:
  KV_ENTITY_XML_FORM
  // "pwlSceneElement" for the references of a scene element.
  void GetXMLNodeName(std::string& AName) const override;
  TkvDXFInsert();
  ~TkvDXFInsert() override;

  // ---- the point of the reference (insertion point, in the OCS of the extrusion) ----
  // Moves the attributes along; the matrix follows at the next Loaded.
  void SetPoint(const TFPoint& Value) override;

  // ---- overrides ----
  TFRect GetBox() const override;
  int32_t GetCount() const override;
  TkvDXFEntity* GetEntity(int32_t AIndex) const override;
  TkvCADEntities GetEntType() const override { return ceInsert; }
  TFPoint GetExtrusion() const override {
    const TkvEntityExtra* X = Extra();
    return X && X->HasExtrusion ? X->Extrusion : DefaultExtrusion;
  }
  double GetLineWeight() const override { return FLineWeight; }
  std::string GetName() const override;
  int32_t DoIterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                    const TkvCADEntityProc& FinishProc) override;
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  void Loaded(TkvDXFConverter* AConverter) override;
  void ResolveLinks(TkvDXFConverter* AConverter) override;
  void RemoveReference(TkvDXFEntity* AEntity) override;
  void SetExtrusion(const TFPoint& Value) override;
  void SetEntity(int32_t AIndex, TkvDXFEntity* AEntity) override;
  void SetLineWeight(double Value) override { FLineWeight = Value; }
  void AssignEntity(const TkvDXFEntity* Source) override;
  void Clear(bool ADoFree) override;
  // Takes attributes only.
  bool InsertEntity(int32_t AIndex, TkvEntityPtr<> AEntity) override;
  TkvDXFEntity* DeleteEntity(int32_t AIndex) override;
  int32_t IndexOfEntity(const TkvDXFEntity* AEntity) const override;
  std::string EntName() const override;
  bool IsInsert() const override { return true; }
  bool IsOnePixelOptimisationValid() const override { return false; }
  TkvDXFEntity* GetInsertBlock() const override;

  // ---- introduced operations ----
  virtual void AssignAttrib(TkvDXFAttrib* ADest, const TkvDXFAttrib* ASource);
  // Replaces nothing: appends copies of every attribute of ASource.
  virtual void AssignAttribs(const TkvDXFInsert* ASource);
  virtual void LoadAttribs(TkvDXFConverter* AConverter);
  virtual float GetAngle() const { return FAngle; }
  // The block's base point (plus the xref drawing's insertion base for xref blocks).
  virtual TFPoint GetBlockOffset() const;
  virtual void ResetMatrix();
  // SetBlockRecord for a placeholder.
  virtual void SetBlockRecordLink(TkvDXFEntity* ALink) { SetBlockRecord(ALink); }
  // Reduced to one turn; angles of magnitude 2147483647 or more are ignored.
  virtual void SetAngle(double Value);
  // Accepts a block record, a placeholder or nullptr.
  virtual void SetBlockRecord(TkvDXFEntity* Value);
  virtual void SetScale(const TFPoint& Value);

  // ---- properties ----
  // nullptr without a block record or while the record is still a placeholder.
  TkvDXFBlock* GetBlock() const;
  // A block sets its record; anything else (nullptr, a placeholder) goes to SetBlockRecord.
  void SetBlock(TkvDXFEntity* Value);
  // The record, or a placeholder until links are resolved.
  TkvDXFEntity* GetBlockRecord() const { return FBlockRecord; }
  const TFPoint& GetScale() const { return FScale; }
  bool HasAttribs() const;
  TkvDXFAttrib* GetAttrib(int32_t AIndex) const;
  // The first attribute tagged exactly S (case-sensitive); P gets its point.
  TkvDXFAttrib* Attrib(const std::string& S, TFPoint& P) const;
  TkvDXFInsert* GetOwnerInsert() const { return FOwnerInsert; }
  int32_t GetSceneElement() const { return FSceneElement; }
  void SetSceneElement(int32_t Value) { FSceneElement = Value; }
  TFMatrix GetMatrix() const { return FMatrix.Get(); }
  // Rebuilds the matrix from block offset, scale, angle, extrusion and point.
  void BuildMatrix();
  // The load pass's worker threads build the matrix ahead of Loaded, which then keeps it. Only a
  // plain reference to a loaded block of this document that Loaded will place: its matrix reads
  // nothing the serial load changes. True when built.
  bool PrepareMatrix();
  void DiscardPreparedMatrix() { SetClassBit(cMatrixReady, false); }
  bool ExtractParamsFromMatrix2D(TFPoint& P, TFPoint& S, double& A) const;
  // The colour of the walk record resolved through the insert chain (by-block colours).
  uint32_t RealColor(uint32_t AColor) const;
  // The insert's layer; layer "0" defers to the owner insert.
  TkvDXFLayer* RealLayer() const;
  static TkvDXFBlock* FindBlock(TkvDXFConverter* AConverter, const std::string& AName);

protected:
  // The walk of one reference at the current matrix (the multiple insert repeats it, moving
  // the attributes, which stand in their owner's coordinates, by AAttribShift).
  int32_t IterateOnce(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                      const TkvCADEntityProc& FinishProc, const TFPoint* AAttribShift = nullptr);
  // Resolves and loads the block on demand; True when there is something to place.
  bool PrepareBlock(TkvDXFConverter* AConverter);
  void ResolveBlockRecord(TkvDXFConverter* AConverter);
  // Loaded; without APlace the matrix and the box are left to the caller, who places the block
  // its own way.
  void LoadReference(TkvDXFConverter* AConverter, bool APlace);
  TFRect& BoxRef() { return FBox; }
  void SetMatrix(const TFMatrix& Value) { FMatrix.Set(Value); }

private:
  void AttribsNotify(void* P, TListNotification A);
  void MoveAttribs(const TFPoint& D);

  std::unique_ptr<TListNotify> FAttribs;
  TkvDXFEntity* FBlockRecord = nullptr; // a TkvDXFBlockRecord or a placeholder; not owned
  double FLineWeight = -1.0;
  TkvDXFInsert* FOwnerInsert = nullptr;
  int32_t FSceneElement = 0;
  float FAngle = 0;
  TFRect FBox = BadFRect;
  TkvPlanarMatrix FMatrix;
  TFPoint FScale{1, 1, 1};

protected:
  // The bits of the insert branch in ClassBit: the matrix was built ahead (PrepareMatrix); the
  // classes below take the next ones.
  static constexpr uint8_t cMatrixReady = 0x01;
  static constexpr uint8_t cFirstFreeBit = 0x02;
};

// Lets documents attach other drawings through inserts; part of the model's start-up.
void kvRegisterInsertXRefHooks();
