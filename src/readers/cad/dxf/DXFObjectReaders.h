#pragma once
// Readers of the OBJECTS section: dictionaries and their entries, layouts with their plot
// settings, image definitions, multiline styles, sort tables, fields, extension records,
// variables and the raster and wipeout settings. Most model objects go to the objects section,
// from where the fix pass moves them into the dictionaries that name them; extension records go
// straight into their dictionary.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "readers/cad/dxf/DXFObjects.h"

class TkvCADExtendedData;
class TkvDXFEntity;

// A name-and-handle entry of a dictionary, which the fix pass replaces by the object of that
// handle when it keeps the dictionary.
TkvEntityPtr<> NewDictionaryEntry(TkvDXFConverter* AConv, const std::string& AName,
                                  uint64_t AHandle);

class TdxfDictionary : public TdxfObject {
public:
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

private:
  // Entry names, parallel to the 350 and 360 handles.
  std::vector<std::string> FNamesLinkSoftIDs, FNamesHardOwnerIDs;
};

class TdxfDictionaryVar : public TdxfObject {
public:
  void Commit(TdxfReader& AReader) override;
};

class TdxfImageDef : public TdxfObject {
public:
  void Commit(TdxfReader& AReader) override;
};

class TdxfPlotSettings : public TdxfEntity {
public:
  void ApplyLayer(TdxfReader& AReader, const std::string& AName) override {}
  // Plot settings carry no pen: group 6 is the plot view's name, no line type.
  void Commit(TdxfReader& AReader) override { TdxfObject::Commit(AReader); }
  void ReadProperties(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;
  // Inside a LAYOUT the plot settings end at the next subclass marker.
  void SetInLayout(bool AValue) { FInLayout = AValue; }

private:
  bool FInLayout = false;
};

class TdxfLayout : public TdxfEntity {
public:
  ~TdxfLayout() override;
  void ApplyLayer(TdxfReader& AReader, const std::string& AName) override {}
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

private:
  std::unique_ptr<TdxfPlotSettings> FPlotSettings;
};

class TdxfMLStyle : public TdxfEntity {
public:
  void ApplyLayer(TdxfReader& AReader, const std::string& AName) override {}
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

private:
  void CompleteElement(TdxfReader& AReader);
  int32_t FCount = 0;
};

class TdxfSortEntsTable : public TdxfObject {
public:
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

private:
  bool FStartTable = false;
};

class TdxfXRecord : public TdxfObject {
public:
  int32_t AddToOwner() override;
  void Commit(TdxfReader& AReader) override;
  void ReadProperties(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

private:
  void AddItem(TdxfReader& AReader);
  TkvDXFEntity* FSoftOwner = nullptr;
  bool FStartData = false;
  std::vector<uint8_t> FBinData;
};

class TdxfRasterVariables : public TdxfEntity {
public:
  void ApplyLayer(TdxfReader& AReader, const std::string& AName) override {}
  void ReadProperty(TdxfReader& AReader) override;
};

class TdxfWipeoutVars : public TdxfEntity {
public:
  void ApplyLayer(TdxfReader& AReader, const std::string& AName) override {}
  void ReadProperty(TdxfReader& AReader) override;
};

// Links a dimension (its owner) to the object it measures (its last 331); no model object.
class TdxfDimAssoc : public TdxfObject {
public:
  void Commit(TdxfReader& AReader) override;
};

class TdxfField : public TdxfObject {
public:
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

private:
  // The cached value or the data set, whichever is being read (ACacheFirst decides when both
  // are); nullptr for neither.
  TkvCADExtendedData* Target(bool ACacheFirst) const;
  bool FReadFieldObject = false;
  bool FReadCache = false;
  bool FReadDataSet = false;
  int64_t FBuffSize = 0;
  std::vector<uint8_t> FData;
};

class TdxfFieldList : public TdxfObject {
public:
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;
};
