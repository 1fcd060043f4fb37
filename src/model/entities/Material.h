#pragma once
// Surface materials (MATERIAL objects): seven texture maps, each with a blend factor, a file, a
// texture mapper, a colour and an optional link to an xrecord of extra data. Kept for writers;
// nothing draws them.
//
// The maps and colours are plain copyable-by-Assign objects, not entities. A map makes its colours
// through a virtual factory, so maps are made with NewMaterialMap<T>() (construction, then Init).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/kvConsts.h"
#include "model/DXFTableItems.h"

class TkvDXFXRecord;

// The root of the material's value objects: Assign copies from an object of a compatible class;
// any other source raises EConvertError.
class TkvMaterialPersistent {
public:
  virtual ~TkvMaterialPersistent() = default;
  virtual std::string_view ClassName() const = 0;
  virtual void Assign(const TkvMaterialPersistent& Source);
};

// Four rows of four single-precision numbers.
struct TkvTexMatrix4f {
  float V[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  float* AsArray() { return &V[0][0]; }
  const float* AsArray() const { return &V[0][0]; }
};

class TkvMaterialMapper : public TkvMaterialPersistent {
public:
  std::string_view ClassName() const override { return "TkvMaterialMapper"; }
  void Assign(const TkvMaterialPersistent& Source) override;
  const TkvTexMatrix4f& GetTransform() const { return FTransform; }
  void SetTransform(const TkvTexMatrix4f& Value) { FTransform = Value; }
  // Row I, column J, both from 0; 0 (and no change) outside the matrix.
  float GetMatrix(int32_t I, int32_t J) const;
  void SetMatrix(int32_t I, int32_t J, float Value);
  // The 16 numbers, row by row.
  float* AsAddress() { return FTransform.AsArray(); }
  uint8_t GetAutoTransform() const { return FAutoTransform; }
  void SetAutoTransform(uint8_t Value) { FAutoTransform = Value; }
  uint8_t GetProjection() const { return FProjection; }
  void SetProjection(uint8_t Value) { FProjection = Value; }
  uint8_t GetTiling() const { return FTiling; }
  void SetTiling(uint8_t Value) { FTiling = Value; }

private:
  TkvTexMatrix4f FTransform;
  uint8_t FAutoTransform = 0;
  uint8_t FProjection = 0;
  uint8_t FTiling = 0;
};

// A constant colour: the default current entity colour, factor 1, method 0; writes are ignored.
class TkvCustomMaterialColor : public TkvMaterialPersistent {
public:
  std::string_view ClassName() const override { return "TkvCustomMaterialColor"; }
  void Assign(const TkvMaterialPersistent& Source) override;
  virtual TkvColorCAD GetColor() const;
  virtual double GetFactor() const { return 1; }
  virtual void SetColor(const TkvColorCAD& Value) {}
  virtual void SetFactor(double Value) {}
  virtual int32_t GetMethod() const { return 0; }
  virtual void SetMethod(int32_t Value) {}
};

// A colour that keeps what is written.
class TkvMaterialColor : public TkvCustomMaterialColor {
public:
  TkvMaterialColor();
  std::string_view ClassName() const override { return "TkvMaterialColor"; }
  TkvColorCAD GetColor() const override { return FColor; }
  double GetFactor() const override { return FFactor; }
  void SetColor(const TkvColorCAD& Value) override { FColor = Value; }
  void SetFactor(double Value) override { FFactor = Value; }
  int32_t GetMethod() const override { return FMethod; }
  void SetMethod(int32_t Value) override { FMethod = Value; }

private:
  TkvColorCAD FColor;
  double FFactor = 1;
  int32_t FMethod = 0;
};

class TkvMaterialMap : public TkvMaterialPersistent {
public:
  TkvMaterialMap();
  ~TkvMaterialMap() override;
  // Makes the colours through the factory; NewMaterialMap runs it once.
  virtual void Init();
  std::string_view ClassName() const override { return "TkvMaterialMap"; }
  // From any map: blend, file name, map source, mapper, colour and the xrecord link (the
  // xrecord itself is shared, not copied).
  void Assign(const TkvMaterialPersistent& Source) override;

  double GetBlend() const { return FBlend; }
  void SetBlend(double Value) { FBlend = Value; }
  const std::string& GetFileName() const { return FFileName; }
  void SetFileName(const std::string& Value) { FFileName = Value; }
  TkvMaterialMapper* GetMapper() const { return FMapper.get(); }
  void SetMapper(const TkvMaterialMapper& Value) { FMapper->Assign(Value); }
  int32_t GetMapSource() const { return FMapSource; }
  void SetMapSource(int32_t Value) { FMapSource = Value; }
  TkvCustomMaterialColor* GetMaterialColor() const { return FMaterialColor.get(); }
  void SetMaterialColor(const TkvCustomMaterialColor& Value) { FMaterialColor->Assign(Value); }
  TkvDXFXRecord* GetXrecord() const;
  void SetXrecord(TkvDXFXRecord* Value);

protected:
  virtual std::unique_ptr<TkvCustomMaterialColor> CreateMaterialColor();

private:
  double FBlend = 1;
  std::string FFileName;
  std::unique_ptr<TkvMaterialMapper> FMapper;
  int32_t FMapSource = 0;
  std::unique_ptr<TkvCustomMaterialColor> FMaterialColor;
  std::unique_ptr<TkvTableItem> FXrecordItem;
};

template <class T> std::unique_ptr<T> NewMaterialMap() {
  std::unique_ptr<T> M(new T());
  M->Init();
  return M;
}

// Maps whose colour keeps what is written.
class TkvColoredMaterialMap : public TkvMaterialMap {
public:
  std::string_view ClassName() const override { return "TkvColoredMaterialMap"; }

protected:
  std::unique_ptr<TkvCustomMaterialColor> CreateMaterialColor() override;
};

class TkvAmbientMaterialMap : public TkvColoredMaterialMap {
public:
  std::string_view ClassName() const override { return "TkvAmbientMaterialMap"; }
};

class TkvDiffuseMaterialMap : public TkvColoredMaterialMap {
public:
  void Init() override;
  std::string_view ClassName() const override { return "TkvDiffuseMaterialMap"; }
  void Assign(const TkvMaterialPersistent& Source) override;
  TkvCustomMaterialColor* GetBleed() const { return FBleed.get(); }
  void SetBleed(const TkvCustomMaterialColor& Value) { FBleed->Assign(Value); }
  TkvCustomMaterialColor* GetIndirectDump() const { return FIndirectDump.get(); }
  void SetIndirectDump(const TkvCustomMaterialColor& Value) { FIndirectDump->Assign(Value); }
  TkvCustomMaterialColor* GetNormal1() const { return FNormal1.get(); }
  void SetNormal1(const TkvCustomMaterialColor& Value) { FNormal1->Assign(Value); }
  TkvCustomMaterialColor* GetNormal2() const { return FNormal2.get(); }
  void SetNormal2(const TkvCustomMaterialColor& Value) { FNormal2->Assign(Value); }
  double GetReflectanceScale() const { return FReflectanceScale; }
  void SetReflectanceScale(double Value) { FReflectanceScale = Value; }
  double GetLuminance() const { return FLuminance; }
  void SetLuminance(double Value) { FLuminance = Value; }
  double GetTransmittanceScale() const { return FTransmittanceScale; }
  void SetTransmittanceScale(double Value) { FTransmittanceScale = Value; }

private:
  std::unique_ptr<TkvCustomMaterialColor> FBleed, FIndirectDump, FNormal1, FNormal2;
  double FReflectanceScale = 0;
  double FLuminance = 0;
  double FTransmittanceScale = 0;
};

class TkvSpecularMaterialMap : public TkvColoredMaterialMap {
public:
  std::string_view ClassName() const override { return "TkvSpecularMaterialMap"; }
  void Assign(const TkvMaterialPersistent& Source) override;
  double GetGloss() const { return FGloss; }
  void SetGloss(double Value) { FGloss = Value; }

private:
  double FGloss = 0.5;
};

class TkvReflectionMaterialMap : public TkvMaterialMap {
public:
  std::string_view ClassName() const override { return "TkvReflectionMaterialMap"; }
};

class TkvOpacityMaterialMap : public TkvMaterialMap {
public:
  std::string_view ClassName() const override { return "TkvOpacityMaterialMap"; }
  void Assign(const TkvMaterialPersistent& Source) override;
  double GetPercent() const { return FPercent; }
  void SetPercent(double Value) { FPercent = Value; }

private:
  double FPercent = 1;
};

class TkvBumpMaterialMap : public TkvMaterialMap {
public:
  std::string_view ClassName() const override { return "TkvBumpMaterialMap"; }
};

class TkvRefractionMaterialMap : public TkvMaterialMap {
public:
  std::string_view ClassName() const override { return "TkvRefractionMaterialMap"; }
  void Assign(const TkvMaterialPersistent& Source) override;
  double GetIndex() const { return FIndex; }
  void SetIndex(double Value) { FIndex = Value; }

private:
  double FIndex = 0;
};

class TkvDXFMaterial : public TkvDXFOwneredItem {
  KV_ENTITY_CLASS(TkvDXFMaterial)
public:
  void Init() override;
  void FreeOwnedData() override;
  // Copies all seven maps (each through its Assign).
  void AssignEntity(const TkvDXFEntity* Source) override;

  // The setters copy into the owned map.
  TkvAmbientMaterialMap* GetAmbient() const { return FAmbient.get(); }
  void SetAmbient(const TkvAmbientMaterialMap& Value) { FAmbient->Assign(Value); }
  TkvDiffuseMaterialMap* GetDiffuse() const { return FDiffuse.get(); }
  void SetDiffuse(const TkvDiffuseMaterialMap& Value) { FDiffuse->Assign(Value); }
  TkvSpecularMaterialMap* GetSpecular() const { return FSpecular.get(); }
  void SetSpecular(const TkvSpecularMaterialMap& Value) { FSpecular->Assign(Value); }
  TkvReflectionMaterialMap* GetReflection() const { return FReflection.get(); }
  void SetReflection(const TkvReflectionMaterialMap& Value) { FReflection->Assign(Value); }
  TkvOpacityMaterialMap* GetOpacity() const { return FOpacity.get(); }
  void SetOpacity(const TkvOpacityMaterialMap& Value) { FOpacity->Assign(Value); }
  TkvBumpMaterialMap* GetBump() const { return FBump.get(); }
  void SetBump(const TkvBumpMaterialMap& Value) { FBump->Assign(Value); }
  TkvRefractionMaterialMap* GetRefraction() const { return FRefraction.get(); }
  void SetRefraction(const TkvRefractionMaterialMap& Value) { FRefraction->Assign(Value); }

private:
  std::unique_ptr<TkvAmbientMaterialMap> FAmbient;
  std::unique_ptr<TkvDiffuseMaterialMap> FDiffuse;
  std::unique_ptr<TkvSpecularMaterialMap> FSpecular;
  std::unique_ptr<TkvReflectionMaterialMap> FReflection;
  std::unique_ptr<TkvOpacityMaterialMap> FOpacity;
  std::unique_ptr<TkvBumpMaterialMap> FBump;
  std::unique_ptr<TkvRefractionMaterialMap> FRefraction;
};
