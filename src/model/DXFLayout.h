#pragma once
// A layout: one sheet of a drawing (model space or a paper sheet). Its entities live in its
// paper-space block, which the blocks section owns; the layout forwards its child list there.
// Its Iterate is the entry of every drawing walk.
#include <cstdint>
#include <string>

#include "model/DXFTableItems.h"

class TkvDXFBlock;

class TkvDXFLayout : public TkvDXFOwneredItem {
  KV_ENTITY_CLASS(TkvDXFLayout)
public:
  void Init() override;
  // A layout keeps its document also while its dictionary is detached from the tree.
  TkvDXFConverter* GetConverter() const override;
  void SetConverter(TkvDXFConverter* AConverter) override { FConverter = AConverter; }

  TFRect GetBox() const override { return FBox; }
  void SetBox(const TFRect& ABox) { FBox = ABox; }
  int32_t GetCount() const override;
  TkvDXFEntity* GetEntity(int32_t AIndex) const override;
  void SetEntity(int32_t AIndex, TkvDXFEntity* AEntity) override;
  int32_t AddEntity(TkvDXFEntity* AEntity) override;
  bool InsertEntity(int32_t AIndex, TkvDXFEntity* AEntity) override;
  TkvDXFEntity* DeleteEntity(int32_t AIndex) override;
  int32_t IndexOfEntity(const TkvDXFEntity* AEntity) const override;
  int32_t IndexOfName(const std::string& AName) const override;
  void Clear(bool ADoFree) override;
  void Loaded(TkvDXFConverter* AConverter) override;
  void ReleaseLinks() override;
  void AssignEntity(const TkvDXFEntity* Source) override;

  // The layout's position in its document's layouts table; -1 outside one.
  int32_t GetIndex() const;
  bool IsModel() const;
  bool IsEmpty() const { return GetCount() == 0; }
  // Created in BLOCKS on first use when the layout has a document; every read marks the block
  // not loaded, so that the next load regenerates it.
  TkvDXFBlock* GetPaperSpaceBlock();
  // The block without creating it or touching its loaded mark.
  TkvDXFBlock* PeekPaperSpaceBlock() const { return FPaperSpaceBlock; }
  // Accepts a block or a block record (whose block is taken); nullptr detaches.
  void SetPaperSpaceBlock(TkvDXFEntity* Value);
  // "*MODEL_SPACE", "*PAPER_SPACE", "*PAPER_SPACE<n-2>", or "*[name]" outside a table.
  std::string GetBlockName() const;
  TkvCADSpace GetCADSpace() const { return FCADSpace; }
  void SetCADSpace(TkvCADSpace Value) { FCADSpace = Value; }
  TFMatrix RotMatrix() const { return FRotMatrix; }
  void SetRotMatrix(const TFMatrix& Value) { FRotMatrix = Value; }
  double GetRotZAngle() const { return FRotZAngle; }
  void SetRotZAngle(double Value) { FRotZAngle = Value; }
  const TFPoint& GetUCSOrigin() const { return FUCSOrigin; }
  void SetUCSOrigin(const TFPoint& Value) { FUCSOrigin = Value; }
  const TFPoint& GetUCSXDir() const { return FUCSXDir; }
  void SetUCSXDir(const TFPoint& Value) { FUCSXDir = Value; }
  const TFPoint& GetUCSYDir() const { return FUCSYDir; }
  void SetUCSYDir(const TFPoint& Value) { FUCSYDir = Value; }
  void UpdateBox();
  // The walk entry: resets the document's current record, then walks the paper-space block.
  void Iterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
               const TkvCADEntityProc& FinishProc);

private:
  bool IsExcludedFromBox(const TkvDXFEntity* E) const;
  TkvDXFConverter* FConverter = nullptr;
  TFRect FBox = BadFRect;
  TkvCADSpace FCADSpace = cs3D;
  TkvDXFBlock* FPaperSpaceBlock = nullptr; // the blocks section owns it
  TFMatrix FRotMatrix = IdentityMatrix;
  double FRotZAngle = 0;
  TFPoint FUCSOrigin, FUCSXDir, FUCSYDir;
};
