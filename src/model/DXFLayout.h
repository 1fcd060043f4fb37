#pragma once
// A layout: one sheet of a drawing (model space or a paper sheet). Its entities live in its
// paper-space block, which the blocks section owns; the layout forwards its child list there.
// Its Iterate is the entry of every drawing walk.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/DXFTableItems.h"

class TkvDXFBlock;
class TkvDXFBlockRecord;
class TkvDXFPlotSettings;
class TkvView;

class TkvDXFLayout : public TkvDXFOwneredItem {
  KV_ENTITY_CLASS(TkvDXFLayout)
public:
  KV_ENTITY_XML_FORM
  // The contents are the paper-space block's, written with the blocks.
  void SubEntitiesToXML(TkvNode* ANode, TkvXMLModes AMode) override {}
  TkvDXFLayout();
  ~TkvDXFLayout() override;
  void Init() override;
  // A layout keeps its document also while its dictionary is detached from the tree.
  TkvDXFConverter* GetConverter() const override;
  void SetConverter(TkvDXFConverter* AConverter) override { FConverter = AConverter; }

  TFRect GetBox() const override { return FBox; }
  void SetBox(const TFRect& ABox) { FBox = ABox; }
  int32_t GetCount() const override;
  TkvDXFEntity* GetEntity(int32_t AIndex) const override;
  void SetEntity(int32_t AIndex, TkvDXFEntity* AEntity) override;
  int32_t AddEntity(TkvEntityPtr<> AEntity) override;
  bool InsertEntity(int32_t AIndex, TkvEntityPtr<> AEntity) override;
  TkvDXFEntity* DeleteEntity(int32_t AIndex) override;
  int32_t IndexOfEntity(const TkvDXFEntity* AEntity) const override;
  int32_t IndexOfName(const std::string& AName) const override;
  void Clear(bool ADoFree) override;
  void Loaded(TkvDXFConverter* AConverter) override;
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  void AssignEntity(const TkvDXFEntity* Source) override;

  // Owned; never replaced: setting copies the argument, and nullptr is ignored.
  TkvDXFPlotSettings* GetPlotSettings() const { return FPlotSettings.get(); }
  void SetPlotSettings(const TkvDXFPlotSettings* Value);
  // The layout has a sheet of non-zero size.
  bool UsingPlotSettings() const;
  // The saved view stack, created on first use.
  TkvView* GetView();
  void ClearView();
  TFPoint GetExtMin() const { return {FBox.Left, FBox.Top, FBox.Z1}; }
  TFPoint GetExtMax() const { return {FBox.Right, FBox.Bottom, FBox.Z2}; }
  TFPoint GetLinMin() const { return GetExtMin(); }
  TFPoint GetLinMax() const { return GetExtMax(); }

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
  // Whether E stays out of the layout's box (hidden, or on a layer that is off or frozen).
  bool IsExcludedFromBox(const TkvDXFEntity* E) const;
  // Set by the load pass around its loads: the paper-space block's UpdateBox then finds the
  // layout's box in the same walk, and Loaded takes that box instead of walking again.
  void ShareBlockWalk(bool Value) {
    FShareWalk = Value;
    FWalkedBox.reset();
  }
  bool SharesBlockWalk() const { return FShareWalk; }
  // nullopt: the walk loaded blocks on its way, which may change what it saw before.
  void SetWalkedBox(const std::optional<TFRect>& ABox) { FWalkedBox = ABox; }
  // The walk entry: resets the document's current record, then walks the paper-space block.
  void Iterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
               const TkvCADEntityProc& FinishProc);

private:
  TkvDXFConverter* FConverter = nullptr;
  bool FShareWalk = false;
  std::optional<TFRect> FWalkedBox;
  TFRect FBox = BadFRect;
  TkvCADSpace FCADSpace = cs3D;
  TkvDXFBlock* FPaperSpaceBlock = nullptr; // the blocks section owns it
  TFMatrix FRotMatrix = IdentityMatrix;
  double FRotZAngle = 0;
  TFPoint FUCSOrigin, FUCSXDir, FUCSYDir;
  // Freed by FreeOwnedData.
  TkvEntityPtr<TkvDXFPlotSettings> FPlotSettings;
  TkvEntityPtr<TkvView> FView;
};

// The record of the layout's paper-space block; nullptr when it has none (none is created).
TkvDXFBlockRecord* GetLayoutBlockRecord(const TkvDXFLayout* ALayout);
