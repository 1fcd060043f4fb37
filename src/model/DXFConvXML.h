#pragma once
// The document's share of its XML form: the extended-handle table and what the document keeps
// for the form (its HEADER and ENTITIES section objects, the work left for the end of a read).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/DXFEntity.h"
#include "platform/Exception.h"

class TkvDXFConverter;
class TkvDXFSectionHeader;
class TkvDXFSectionEntities;

// A section node that names no section of the document.
KV_DECLARE_EXCEPTION(EkvXMLSectionError, Exception);

// Slots of handles that XML texts name as "@" and a slot number, so that a text can refer to an
// object whose handle is given only while the document reads it.
class TkvConverterExtented {
public:
  static constexpr int32_t SlotCount = 200;
  // Raises an exception without a document.
  explicit TkvConverterExtented(TkvDXFConverter* AOwner);

  // The number after the first "@": -1 without "@", 201 for anything but a slot 0..199.
  static int32_t ParseHandleIndex(std::string_view AValue);
  // Gives AEntity its handle (when it has none) and keeps it in the slot of AValue; values
  // without a slot are ignored.
  void SaveHandle(std::string_view AValue, TkvDXFEntity* AEntity);
  // The handle kept in the slot of AValue; without "@" the value read as a decimal number;
  // 0 for anything else.
  uint64_t RestoreHandle(std::string_view AValue) const;

private:
  TkvDXFConverter* FOwner;
  std::array<uint64_t, SlotCount> FHandles{};
};

struct TkvConverterXMLState {
  TkvConverterXMLState();
  ~TkvConverterXMLState();
  TkvEntityPtr<TkvDXFSectionHeader> Header;
  TkvEntityPtr<TkvDXFSectionEntities> Entities;
  std::unique_ptr<TkvConverterExtented> Extended;
  // Above 0 while the document reads its XML form.
  int32_t Reading = 0;
  // References to objects that come later in the document's form, tried again when its read
  // ends (in the order they were met).
  std::vector<std::function<void()>> Deferred;
  // The objects read, loaded when the read ends, each once in the order they were first read.
  std::vector<TkvDXFEntity*> ToLoad;
  // Objects made for nodes that could not be read, and freed again.
  int32_t Dropped = 0;
};

// The load step of an object read from XML (its handle registered when it has one).
void LoadReadObject(TkvDXFEntity* AEntity, TkvDXFConverter* ADocument);
