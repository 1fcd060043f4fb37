#pragma once
// Visits every entity of every layout of a drawing picture without drawing: the iterator walks
// the layouts with an iteration record of its own and hands each entity to a visitor.
#include <cstdint>
#include <memory>

#include "model/kvIterate.h"

class TGraphic;
class TkvCADImage;
class TkvDXFConverter;
class TkvDXFEntity;
class TkvIteratorBase;

class TkvIteratorProc {
public:
  virtual ~TkvIteratorProc() = default;
  // 1 goes on into the entity; the base answers 1.
  virtual int32_t BeginProc(TkvDXFEntity* Entity) { return 1; }
  virtual int32_t FinishProc(TkvDXFEntity* Entity) { return 1; }
  // The walking iterator's document and record; nullptr without an iterator.
  TkvDXFConverter* GetConverter() const;
  TkvCADIterate* GetIterateParams() const;
  // APoint through the matrix of the walk's record.
  TFPoint GetPoint(const TFPoint& APoint) const;

private:
  friend class TkvIteratorBase;
  TkvIteratorBase* FOwner = nullptr;
};

class TkvIteratorBase {
public:
  // The iterator owns the visitor.
  explicit TkvIteratorBase(std::unique_ptr<TkvIteratorProc> AProc);
  virtual ~TkvIteratorBase();
  TkvIteratorBase(const TkvIteratorBase&) = delete;
  TkvIteratorBase& operator=(const TkvIteratorBase&) = delete;

  // Walks every layout of a drawing picture, index 0 first; the document's own record is back
  // afterwards, also when the visitor raises. False, doing nothing, for anything else or
  // without a visitor.
  bool Iterate(TGraphic* ACadImage);

  virtual void EndIterate(TkvCADImage* AImage);
  virtual void BeginIterate(TkvCADImage* AImage);
  // The base matrix of every layout.
  virtual void GetMatrix(TFMatrix& M) const { M = IdentityMatrix; }

  TkvDXFConverter* GetConverter() const { return FConverter; }
  TkvCADIterate& GetIterateParams() { return FIterateParams; }
  TkvIteratorProc* GetIterateProc() const { return FIterateProc.get(); }

private:
  PkvCADIterate FDrawParams = nullptr;
  TkvDXFConverter* FConverter = nullptr;
  TkvCADIterate FIterateParams;
  std::unique_ptr<TkvIteratorProc> FIterateProc;
};

// Turns raster images lying on a quarter turn upright by turning their pixels.
class TkvRotateImage : public TkvIteratorProc {
public:
  int32_t BeginProc(TkvDXFEntity* Entity) override;
};
