#pragma once
// Readers of the text entities. Texts keep their formatting escapes: the entities decode them.
#include <cstdint>
#include <string>
#include <vector>

#include "model/entities/MText.h"
#include "readers/cad/common/MTextColumnData.h"
#include "readers/cad/dxf/DXFObjects.h"

class TdxfText : public TdxfEntity {
public:
  TdxfText();
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;
};

// Attribute definitions and attributes.
class TdxfAttdef : public TdxfText {
public:
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

protected:
  // A group 1070: a key, or the lock flag of an older file's attribute data.
  virtual void ReadXDataInteger(TdxfReader& AReader);

private:
  int32_t FCodeValue = -1;
  std::string FXDataAppName;
  int32_t FLockPosition = -1;
};

// Multi-line texts: group 3 chunks come first, then the group 1 text.
class TdxfMText : public TdxfEntity {
public:
  TdxfMText();
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

private:
  void ReadEmbedded(TdxfReader& AReader);
  void ReadColumnData(TdxfReader& AReader);

  std::string FChunks;
  // After group 101 newer files repeat the text's frame with other meanings of the codes; the
  // columns are read from there, or from the "ACAD" extended data of older files.
  bool FEmbedded = false;
  TkvMTextColumns FColumns;
  TkvMTextColumnData FColumnData;
};

// Feature-control frames: the text is decoded, the style overrides come as "ACAD" extended data.
class TdxfTolerance : public TdxfEntity {
public:
  TdxfTolerance();
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

private:
  int32_t FCodeValue = 0;
};

// The text of a TEXT value as the entities take it: a caret followed by a space is a caret.
std::string CaretText(std::string AText);
