#pragma once
// The process-wide cache of glyph sets, one per face name and style byte. Every picture holds a
// reference; the cache empties when the last one is released.
#include "fonts/TTFGlyph.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TmvExtFont;

class TkvContainerOfTextGlyphs {
public:
  TkvContainerOfTextGlyphs() = default;
  ~TkvContainerOfTextGlyphs();
  TkvContainerOfTextGlyphs(const TkvContainerOfTextGlyphs&) = delete;
  TkvContainerOfTextGlyphs& operator=(const TkvContainerOfTextGlyphs&) = delete;

  // The first set of the face name (any letter case) and style byte; -1 when absent.
  int32_t IndexOf(std::string_view AFontName, uint8_t AStyles) const;
  // nullptr when Index is out of range.
  TkvTextGlyph* GetTextGlyph(int32_t Index) const;
  // A new set, prepared ("Q", "y" and the scale factor made); an existing key is not looked at.
  TkvTextGlyph* AddTextGlyphsByFont(const std::string& AFontName, uint8_t AFontStyle,
                                    uint8_t ACharSet);
  TkvTextGlyph* AddTextGlyphsByFont(const TmvExtFont& AFont);
  // The set of the font and style, added when missing.
  TkvTextGlyph* FindOrAdd(const std::string& AFontName, uint8_t AFontStyle, uint8_t ACharSet);

  void Clear();
  void Reference();
  // Never below 0; at 0 the cache is cleared.
  void Release();
  int32_t GetRefs() const;
  // Answers the lock count after taking the lock.
  int32_t Lock();
  void Unlock();
  int32_t Count() const;

private:
  static std::string Key(std::string_view AFontName, uint8_t AStyles);
  // Position of the first entry whose key is not below AKey (case-insensitive order).
  size_t LowerBound(std::string_view AKey) const;

  mutable std::recursive_mutex FLock;
  int32_t FLockCount = 0;
  std::vector<std::pair<std::string, std::unique_ptr<TkvTextGlyph>>> FContainer;
  int32_t FRefs = 0;
};

// The process-wide cache.
TkvContainerOfTextGlyphs& GetTextGlyphs();

// Holds the process-wide cache's lock for its lifetime.
class TkvTextGlyphsLock {
public:
  TkvTextGlyphsLock() { GetTextGlyphs().Lock(); }
  ~TkvTextGlyphsLock() { GetTextGlyphs().Unlock(); }
  TkvTextGlyphsLock(const TkvTextGlyphsLock&) = delete;
  TkvTextGlyphsLock& operator=(const TkvTextGlyphsLock&) = delete;
};
