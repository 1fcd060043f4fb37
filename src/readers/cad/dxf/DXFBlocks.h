#pragma once
// Readers of blocks and inserts. A BLOCK whose record was read in the BLOCK_RECORD table
// continues that record's block; an INSERT with columns and rows becomes an array insert; an
// INSERT carrying the key-value list of a registered entity class becomes that entity.
#include <cstdint>
#include <memory>
#include <string>

#include "readers/cad/dxf/DXFObjects.h"

class TkvCADExtendedData;

class TdxfBlock : public TdxfEntity {
public:
  TdxfBlock() { FComplex = true; }
  bool IsTerminator(TdxfObject* AChild) override;
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

private:
  // Takes the record's block as the model object.
  void TakeOver(TkvDXFEntity* ARecord);
  bool InBlocksSection() const;
};

class TdxfInsert : public TdxfEntity {
public:
  TdxfInsert();
  ~TdxfInsert() override;
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

  // The collected extended-data items (tests look at them), or nullptr.
  const TkvCADExtendedData* GetExtData() const { return FExtData.get(); }
  int32_t GetEntTypeNum() const { return FEntTypeNum; }
  const std::string& GetEntGroup() const;

protected:
  // Only plain INSERT readers make array inserts.
  virtual bool MakesArrays() const { return true; }

private:
  TkvCADExtendedData& ExtData();
  void ReadXDataPoint(TdxfReader& AReader);
  void MakeRegisteredEntity(TdxfReader& AReader);

  // The texts of the extended data, on first use: most inserts carry none, and the reader of
  // every insert stays small enough for the allocator's fast path.
  struct TXDataTexts {
    std::string AppName, EntGroup, ConstructionStyle;
  };
  TXDataTexts& XDataTexts();

  int32_t FCodeValue = 0;
  int32_t FEntTypeNum = 0;
  std::unique_ptr<TkvCADExtendedData> FExtData;
  std::unique_ptr<TXDataTexts> FXDataTexts;
};
