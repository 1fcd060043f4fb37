#pragma once
// The sections that exist only for the document's XML form: HEADER (the header variables) and
// ENTITIES (the model-space block).
#include <string>

#include "model/DXFContainers.h"

class TkvDXFEntitySample;

// A section bound to its document, kept outside the document's tree; it has no name index.
class TkvDXFSectionForXMLExport : public TkvDXFSection {
  KV_ENTITY_CLASS(TkvDXFSectionForXMLExport)
public:
  // Searches the children by name.
  TkvDXFEntity* FindEntByName(const std::string& AName) const override;
  int32_t AddToNameIndex(TkvDXFEntity* AEntity) override { return -1; }
  int32_t RemoveFromNameIndex(TkvDXFEntity* AEntity) override { return -1; }
  TkvDXFConverter* GetConverter() const override { return FDocument; }
  void SetConverter(TkvDXFConverter* AConverter) override { FDocument = AConverter; }
  // Nothing to load: the section holds no entities of its own.
  void AfterFromXML() override {}

private:
  TkvDXFConverter* FDocument = nullptr;
};

// The model-space block of its document, as the ENTITIES section of the XML form.
class TkvDXFSectionEntities : public TkvDXFSectionForXMLExport {
  KV_ENTITY_CLASS(TkvDXFSectionEntities)
public:
  void Init() override;
  static TkvEntityPtr<TkvDXFSectionEntities> CreateByConverter(TkvDXFConverter* AConverter);
  void SubEntitiesToXML(TkvNode* ANode, TkvXMLModes AMode) override;
  // The block from the single child node; 1 without a document or with another number of
  // child nodes.
  int32_t FromXML(TkvNodeSample* ANode, IkvResultNode* AResult) override;
};

// The header variables of its document, as the HEADER section of the XML form. Dimension
// settings go through a private sample entity, which keeps the current dimension style in step.
class TkvDXFSectionHeader : public TkvDXFSectionForXMLExport {
  KV_ENTITY_CLASS(TkvDXFSectionHeader)
public:
  void Init() override;
  static TkvEntityPtr<TkvDXFSectionHeader> CreateByConverter(TkvDXFConverter* AConverter);
  void SetConverter(TkvDXFConverter* AConverter) override;
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  int32_t ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) override;
  int32_t FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode, IkvResultNode* AResult,
                        uint8_t AKind) override;
  TkvDXFEntitySample* GetSample() const { return FSample; }

private:
  int32_t ReadName(uint8_t AId, TkvNodeSample* ANode, IkvResultNode* AResult);
  TkvDXFEntitySample* FSample = nullptr; // owned
};

// Enters the two section classes in the global type registry.
void RegisterXMLSectionClasses();
