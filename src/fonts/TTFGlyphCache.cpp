/*
 * Keeps glyph sets sorted by a key of face name and style number, so that a lookup is a binary
 * search and FindOrAdd builds a set only when none is there. The container owns the sets: a
 * pointer it hands out lasts until Clear, which Release also calls at a count of zero. The mutex
 * is recursive because locking methods call one another. IndexOf, GetTextGlyph and Count take no
 * lock themselves, so callers sharing the cache hold it around them.
 */
#include "fonts/TTFGlyphCache.h"

#include "fonts/MVFont.h"
#include "platform/Text.h"

#include <algorithm>

TkvContainerOfTextGlyphs::~TkvContainerOfTextGlyphs() {
  Clear();
}

std::string TkvContainerOfTextGlyphs::Key(std::string_view AFontName, uint8_t AStyles) {
  std::string name(AFontName.substr(0, AFontName.find('\0')));
  // "Arial" with style 3 becomes "Arial3"; the charset is not part of the key.
  return name + std::to_string(AStyles);
}

size_t TkvContainerOfTextGlyphs::LowerBound(std::string_view AKey) const {
  auto it = std::lower_bound(
      FContainer.begin(), FContainer.end(), AKey,
      [](const auto& e, std::string_view k) { return Utf8CompareText(e.first, k) < 0; });
  return size_t(it - FContainer.begin());
}

int32_t TkvContainerOfTextGlyphs::IndexOf(std::string_view AFontName, uint8_t AStyles) const {
  std::string key = Key(AFontName, AStyles);
  size_t i = LowerBound(key);
  // The lower bound of an absent key is merely where it would go, so the entry there must still be
  // compared.
  return i < FContainer.size() && Utf8CompareText(FContainer[i].first, key) == 0 ? int32_t(i) : -1;
}

TkvTextGlyph* TkvContainerOfTextGlyphs::GetTextGlyph(int32_t Index) const {
  return Index >= 0 && size_t(Index) < FContainer.size() ? FContainer[Index].second.get() : nullptr;
}

TkvTextGlyph* TkvContainerOfTextGlyphs::AddTextGlyphsByFont(const std::string& AFontName,
                                                            uint8_t AFontStyle, uint8_t ACharSet) {
  std::lock_guard lock(FLock);
  auto set = std::make_unique<TkvTextGlyph>();
  set->SetFontParams(AFontName, AFontStyle);
  set->LoadedW({}, {}, set->GetFontName(), AFontStyle, ACharSet);
  std::string key = Key(AFontName, AFontStyle);
  // Duplicates go after the equal keys already there.
  auto it = std::upper_bound(
      FContainer.begin(), FContainer.end(), key,
      [](std::string_view k, const auto& e) { return Utf8CompareText(k, e.first) < 0; });
  // Taken before the set is moved into the container; the object itself stays where it is.
  TkvTextGlyph* result = set.get();
  FContainer.insert(it, {std::move(key), std::move(set)});
  return result;
}

TkvTextGlyph* TkvContainerOfTextGlyphs::AddTextGlyphsByFont(const TmvExtFont& AFont) {
  return AddTextGlyphsByFont(AFont.GetName(), AFont.GetStyleByte(), AFont.GetCharset());
}

TkvTextGlyph* TkvContainerOfTextGlyphs::FindOrAdd(const std::string& AFontName, uint8_t AFontStyle,
                                                  uint8_t ACharSet) {
  std::lock_guard lock(FLock);
  if (TkvTextGlyph* set = GetTextGlyph(IndexOf(AFontName, AFontStyle))) return set;
  return AddTextGlyphsByFont(AFontName, AFontStyle, ACharSet);
}

void TkvContainerOfTextGlyphs::Clear() {
  std::lock_guard lock(FLock);
  FContainer.clear();
}

void TkvContainerOfTextGlyphs::Reference() {
  std::lock_guard lock(FLock);
  ++FRefs;
}

void TkvContainerOfTextGlyphs::Release() {
  std::lock_guard lock(FLock);
  // A release without a reference leaves the count at 0 and clears again.
  if (FRefs > 0) --FRefs;
  if (FRefs == 0) Clear();
}

int32_t TkvContainerOfTextGlyphs::GetRefs() const {
  std::lock_guard lock(FLock);
  return FRefs;
}

int32_t TkvContainerOfTextGlyphs::Lock() {
  FLock.lock();
  return ++FLockCount;
}

void TkvContainerOfTextGlyphs::Unlock() {
  // Lowered while the lock is still held, since the mutex is what guards the count.
  --FLockCount;
  FLock.unlock();
}

int32_t TkvContainerOfTextGlyphs::Count() const {
  return int32_t(FContainer.size());
}

TkvContainerOfTextGlyphs& GetTextGlyphs() {
  static TkvContainerOfTextGlyphs cache;
  return cache;
}
