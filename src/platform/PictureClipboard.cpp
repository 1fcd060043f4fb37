/*
 * Maps clipboard format names to numbers and holds one block of bytes per format number. The two
 * tables are separate process-wide singletons, each guarded by its own mutex, and no function
 * takes both locks. A number does not have to be registered before data is stored or read under
 * it.
 */
#include "platform/PictureClipboard.h"

#include "platform/Exception.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint16_t FirstRegisteredFormat = 0xC000;

// Folds only A to Z; other bytes stay as they are, so names differing in the case of a non-ASCII
// letter get separate numbers.
std::string FoldCase(const std::string& S) {
  std::string R = S;
  for (char& C : R)
    if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
  return R;
}

struct TClipboardFormats {
  std::mutex Lock;
  std::unordered_map<std::string, uint16_t> ByName; // folded name -> number
  std::vector<std::string> Names;                   // index: number - FirstRegisteredFormat
};

TClipboardFormats& Formats() {
  static TClipboardFormats Instance;
  return Instance;
}

struct TClipboardData {
  std::mutex Lock;
  std::unordered_map<uint16_t, std::vector<uint8_t>> ByFormat;
};

TClipboardData& Clipboard() {
  static TClipboardData Instance;
  return Instance;
}

} // namespace

uint16_t RegisterClipboardFormat(const std::string& Name) {
  if (Name.empty()) throw EInvalidGraphic("Empty clipboard format name");
  TClipboardFormats& F = Formats();
  std::lock_guard Guard(F.Lock);
  std::string Key = FoldCase(Name);
  if (auto It = F.ByName.find(Key); It != F.ByName.end()) return It->second;
  // 0x10000 - 0xC000 leaves 16384 numbers; one more would wrap the uint16_t below back to 0.
  if (F.Names.size() >= size_t(0x10000 - FirstRegisteredFormat))
    throw EInvalidGraphic("Too many clipboard formats");
  uint16_t Number = uint16_t(FirstRegisteredFormat + F.Names.size());
  // The index in Names is the number less 0xC000, so entries are only ever appended: the third
  // name gets 0xC002.
  F.Names.push_back(Name);
  F.ByName.emplace(std::move(Key), Number);
  return Number;
}

std::string GetClipboardFormatName(uint16_t Format) {
  TClipboardFormats& F = Formats();
  std::lock_guard Guard(F.Lock);
  if (Format < FirstRegisteredFormat) return {};
  size_t Index = Format - FirstRegisteredFormat;
  return Index < F.Names.size() ? F.Names[Index] : std::string();
}

void SetClipboardData(uint16_t Format, std::vector<uint8_t> Data) {
  TClipboardData& C = Clipboard();
  std::lock_guard Guard(C.Lock);
  C.ByFormat[Format] = std::move(Data);
}

bool GetClipboardData(uint16_t Format, std::vector<uint8_t>& Data) {
  TClipboardData& C = Clipboard();
  std::lock_guard Guard(C.Lock);
  auto It = C.ByFormat.find(Format);
  if (It == C.ByFormat.end()) {
    Data.clear();
    return false;
  }
  Data = It->second;
  return true;
}

void EmptyClipboard() {
  TClipboardData& C = Clipboard();
  std::lock_guard Guard(C.Lock);
  C.ByFormat.clear();
}
