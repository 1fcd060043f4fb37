/*
 * Searches, edits and tests UTF-8 text. Searching works on byte offsets; CharPos and ByteOff
 * translate between these and the 1-based character positions that callers use, except in
 * PosAnsiFrom, which counts bytes. Case-insensitive edits go through FindCI, which also hands back
 * the byte length matched, since that can differ from the length of the searched text. Most
 * editing functions deliver their result in a string passed by reference.
 */
#include "foundation/kvNumberTextEdit.h"

#include <algorithm>

#include "foundation/kvStringLists.h"
#include "foundation/kvStringListsCollate.h"
#include "platform/Text.h"

namespace {

// 1-based character position of byte offset Off.
int32_t CharPos(std::string_view Text, size_t Off) {
  return int32_t(Utf8CharCount(Text.substr(0, Off))) + 1;
}

// Byte offset of the 1-based character position Pos (Text.size() beyond the end).
size_t ByteOff(std::string_view Text, int32_t Pos) {
  return Pos <= 1 ? 0 : Utf8CharOffset(Text, size_t(Pos - 1));
}

// Byte length of the character at Off.
size_t CharLen(std::string_view Text, size_t Off) {
  size_t p = Off;
  Utf8Next(Text, p);
  return p - Off;
}

// Case-insensitive match of Sub at byte offset Off; the byte length matched, or npos.
size_t MatchCI(std::string_view Text, size_t Off, std::string_view Sub) {
  size_t p = Off, q = 0;
  while (q < Sub.size()) {
    if (p >= Text.size()) return std::string_view::npos;
    // Characters are compared by their folded code points, one from each side. The two forms of a
    // letter may take different numbers of bytes, so the length is measured in Text and not taken
    // from Sub.
    if (UnicodeFoldCase(Utf8Next(Text, p)) != UnicodeFoldCase(Utf8Next(Sub, q)))
      return std::string_view::npos;
  }
  return p - Off;
}

// First case-insensitive occurrence at or after byte offset From; Len receives its byte length.
size_t FindCI(std::string_view Text, std::string_view Sub, size_t From, size_t& Len) {
  if (Sub.empty()) return std::string_view::npos;
  // Steps by whole characters, so a match cannot start in the middle of one.
  for (size_t p = From; p < Text.size(); p += CharLen(Text, p)) {
    Len = MatchCI(Text, p, Sub);
    if (Len != std::string_view::npos) return p;
  }
  return std::string_view::npos;
}

bool ContainsCI(std::string_view Text, std::string_view Sub) {
  size_t len;
  return FindCI(Text, Sub, 0, len) != std::string_view::npos;
}

} // namespace

int32_t PosStrFrom(std::string_view Sub, std::string_view Text, int32_t From) {
  // The text ends at its first NUL character; whatever follows is not searched.
  Text = Text.substr(0, Text.find('\0'));
  if (Sub.empty() || From < 1) return 0;
  size_t off = ByteOff(Text, From);
  if (off >= Text.size()) return 0;
  size_t p = Text.find(Sub, off);
  return p == std::string_view::npos ? 0 : CharPos(Text, p);
}

int32_t PosAnsiFrom(std::string_view Sub, std::string_view Text, int32_t From) {
  if (Sub.empty() || Text.empty() || From < 1) return 0;
  size_t off = size_t(From - 1);
  // The offset is tested first, so the unsigned subtraction cannot wrap around.
  if (off >= Text.size() || Text.size() - off < Sub.size()) return 0;
  size_t p = Text.find(Sub, off);
  return p == std::string_view::npos ? 0 : int32_t(p + 1);
}

int32_t CountSubStr(std::string_view Sub, std::string_view Text) {
  if (Sub.empty()) return 0;
  int32_t n = 0;
  // Moves on by one character instead of the length of Sub, which is what counts overlaps: "aa"
  // occurs twice in "aaa".
  for (size_t p = Text.find(Sub); p != std::string_view::npos;
       p = Text.find(Sub, p + CharLen(Text, p)))
    ++n;
  return n;
}

int32_t PosNth(std::string_view Sub, std::string_view Text, int32_t N, int32_t From) {
  // The count covers the whole text and only rules out hopeless calls early. Occurrences before
  // From are not counted towards N, so the search below can still run out: in "abab" the 2nd "ab"
  // from position 2 gives 0.
  if (Sub.empty() || Text.empty() || N <= 0 || CountSubStr(Sub, Text) < N || From < 1) return 0;
  size_t p = ByteOff(Text, From);
  for (int32_t k = 1;; ++k) {
    p = Text.find(Sub, p);
    if (p == std::string_view::npos) return 0;
    if (k == N) return CharPos(Text, p);
    p += CharLen(Text, p);
  }
}

int32_t PosChar(char32_t Ch, std::string_view Text, int32_t Start, bool ABackward) {
  if (ABackward) {
    int32_t len = int32_t(Utf8CharCount(Text));
    if (Start < 2 || Start > len) return 0;
    // UTF-8 is read forwards here too, keeping the latest hit up to Start: in "abcab", 'a' with
    // Start 5 gives 4, and with Start 3 gives 1.
    int32_t found = 0, pos = 1;
    for (size_t p = 0; p < Text.size() && pos <= Start; ++pos)
      if (Utf8Next(Text, p) == Ch) found = pos;
    return found;
  }
  if (Start < 1) Start = 1;
  size_t p = ByteOff(Text, Start);
  for (int32_t pos = Start; p < Text.size(); ++pos)
    if (Utf8Next(Text, p) == Ch) return pos;
  return 0;
}

int32_t IndexOfStrInArray(std::string_view S, const std::vector<std::string>& Items,
                          int32_t LastIndex, TkvStrCompare Compare) {
  // LastIndex is inclusive and is cut to the last item; for an empty array this becomes -1 and the
  // loop does not run.
  int32_t last = std::min<int32_t>(LastIndex, int32_t(Items.size()) - 1);
  for (int32_t i = 0; i <= last; ++i) {
    int c = Compare ? Compare(Items[size_t(i)], S) : kvCollate(Items[size_t(i)], S, true);
    if (c == 0) return i;
  }
  return -1;
}

bool NotContainsStr(std::string_view Text, std::string_view Sub) {
  return Sub.empty() || Text.find(Sub) == std::string_view::npos;
}

bool IsEqualText(std::string_view A, std::string_view B) {
  return kvCollate(A, B, false) == 0;
}

bool ReplaceSubStr(std::string& Dest, std::string_view Sub, std::string_view Source) {
  if (Dest.empty() || Sub.empty()) return false;
  bool replaced = false;
  std::string r;
  size_t p = 0;
  // The result is built in r while Dest stays unchanged, so offsets remain valid and inserted text
  // is not searched again: replacing "a" by "aa" in "aba" gives "aabaa".
  for (size_t q = Dest.find(Sub); q != std::string::npos; q = Dest.find(Sub, p)) {
    r.append(Dest, p, q - p);
    r += Source;
    p = q + Sub.size();
    replaced = true;
  }
  if (replaced) {
    r.append(Dest, p);
    Dest = std::move(r);
  }
  return replaced;
}

void ReplaceTextCI(std::string& Dest, std::string_view Sub, std::string_view Source) {
  if (Dest.empty() || Sub.empty()) return;
  std::string r;
  size_t p = 0, len = 0;
  bool replaced = false;
  for (size_t q = FindCI(Dest, Sub, 0, len); q != std::string::npos;
       q = FindCI(Dest, Sub, p, len)) {
    r.append(Dest, p, q - p);
    r += Source;
    // Skips the length actually matched, which may differ from Sub.size().
    p = q + len;
    replaced = true;
  }
  if (replaced) {
    r.append(Dest, p);
    Dest = std::move(r);
  }
}

namespace {

// Replaces occurrences one by one, each found from the start of the text again. When a
// replacement itself contains the searched text that would never end, so the search then
// resumes after the inserted text.
template <class Next>
int32_t ReplaceRepeatedly(std::string& Dest, std::string_view Sub, bool Resume, int32_t Limit,
                          Next NextSource) {
  int32_t count = 0;
  size_t from = 0, len = 0;
  for (;;) {
    // Starting over also finds occurrences that a replacement has just formed: removing "ab" from
    // "aabb" leaves "ab", which is removed in turn, for a count of 2.
    size_t q = FindCI(Dest, Sub, Resume ? from : 0, len);
    if (q == std::string::npos) break;
    // Limit is the last character position at which an occurrence may start, measured in the text
    // as changed so far. A Limit of 0 means no bound.
    if (Limit > 0 && CharPos(Dest, q) > Limit) break;
    std::string_view source = NextSource(count);
    Dest.replace(q, len, source);
    from = q + source.size();
    ++count;
  }
  return count;
}

} // namespace

int32_t ReplaceTextCIUpTo(std::string& Dest, std::string_view Sub, std::string_view Source,
                          int32_t Limit) {
  if (Sub.empty() || Limit < 1) return 0;
  return ReplaceRepeatedly(Dest, Sub, ContainsCI(Source, Sub), Limit,
                           [&](int32_t) { return Source; });
}

int32_t ReplaceToggleStr(std::string& Dest, std::string_view Sub, std::string_view SourceOdd,
                         std::string_view SourceEven) {
  if (Sub.empty()) return 0;
  // One replacement containing Sub is enough to need resuming, since both are used in turn.
  bool resume = ContainsCI(SourceOdd, Sub) || ContainsCI(SourceEven, Sub);
  return ReplaceRepeatedly(Dest, Sub, resume, 0,
                           [&](int32_t n) { return n % 2 == 0 ? SourceOdd : SourceEven; });
}

void CutBracketedStr(std::string_view Text, std::string_view Open, std::string_view Close,
                     bool AInner, std::string& S) {
  S.clear();
  if (Open.empty() || Close.empty()) return;
  size_t o = Text.find(Open);
  if (o == std::string_view::npos) return;
  // Pairs the first Open with the last Close, without matching nested pairs. For "a(b)c(d)e" the
  // inner form gives "b)c(d" and the other gives "ae".
  size_t c = Text.rfind(Close);
  // A Close that starts before the end of Open does not count, and S stays empty.
  if (c == std::string_view::npos || c < o + Open.size()) return;
  if (AInner) {
    S = Text.substr(o + Open.size(), c - o - Open.size());
  } else {
    S = Text.substr(0, o);
    S += Text.substr(c + Close.size());
  }
}

void TrimSpaces(std::string_view Text, std::string& S) {
  // Only the space character is trimmed; tabs and line breaks stay.
  size_t b = Text.find_first_not_of(' ');
  if (b == std::string_view::npos) {
    S.clear();
    return;
  }
  S = Text.substr(b, Text.find_last_not_of(' ') - b + 1);
}

void StripParentheses(std::string_view Text, std::string& S) {
  if (Text.size() < 2 || Text.front() != '(' || Text.back() != ')') {
    S = Text;
    return;
  }
  // Takes off one pair only, then the blanks and control characters inside it: "( a )" becomes "a"
  // and "((a))" becomes "(a)". Text without the pair is copied above with its blanks.
  std::string_view in = Text.substr(1, Text.size() - 2);
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!in.empty() && blank(in.front()))
    in.remove_prefix(1);
  while (!in.empty() && blank(in.back()))
    in.remove_suffix(1);
  S = in;
}

void IncludeTrailingStr(std::string_view Text, std::string_view Suffix, std::string& S) {
  S = Text;
  if (Text.empty() || Suffix.empty() || Text.ends_with(Suffix)) return;
  S += Suffix;
}

int32_t DeleteEmptyLines(TkvStringList& List) {
  int32_t n = 0;
  // Runs backwards so that a deletion does not shift the lines still to be tested.
  for (int32_t i = List.Count() - 1; i >= 0; --i)
    if (List[i].empty()) {
      List.Delete(i);
      ++n;
    }
  return n;
}

void SplitStrToList(std::string_view Text, std::string_view Delimiter, TkvStringList& List) {
  // The delimiter has to be set as line break before the text is handed over to be split.
  List.SetLineBreak(std::string(Delimiter));
  List.SetText(Text);
}

namespace {

// Byte offset just after the last character of Text that is one of Delimiters, 0 when none.
size_t AfterLastOf(std::string_view Delimiters, std::string_view Text) {
  // Decoded to code points so that delimiters outside ASCII are matched as whole characters.
  std::u32string set = Utf8ToUtf32(Delimiters);
  size_t after = 0;
  for (size_t p = 0; p < Text.size();) {
    char32_t c = Utf8Next(Text, p);
    if (set.find(c) != std::u32string::npos) after = p;
  }
  return after;
}

} // namespace

void ExtractURLFileName(std::string_view Path, std::string& S) {
  // Without a delimiter the offset is 0 and the whole path is returned.
  S = Path.substr(AfterLastOf("/:", Path));
}

void ExtractAfterLastDelimiter(std::string_view Delimiters, std::string_view Text, std::string& S) {
  S = Text.substr(AfterLastOf(Delimiters, Text));
}

void ExtractFileExtByDelimiters(std::string_view Delimiters, std::string_view Path,
                                std::string& S) {
  std::string set(Delimiters);
  // The dot joins the delimiters, so it counts only when no other delimiter follows it: with "/",
  // "a.tar.gz" gives ".gz" and "dir.x/file" gives an empty string.
  set += '.';
  size_t after = AfterLastOf(set, Path);
  if (after > 0 && Path[after - 1] == '.')
    S = Path.substr(after - 1);
  else
    S.clear();
}

bool IsValidNameEx(std::string_view Name, std::string_view Allowed) {
  static constexpr std::string_view Forbidden = "\"*,/:;<=>?\\`|";
  size_t chars = 0;
  for (size_t p = 0; p < Name.size();) {
    char32_t c = Utf8Next(Name, p);
    // The limit applies to characters, not bytes.
    if (++chars > 255) return false;
    // The ASCII test comes first because a larger code point, cut down to char, could look like a
    // forbidden one.
    if (c < 128 && Forbidden.find(char(c)) != std::string_view::npos &&
        Allowed.find(char(c)) == std::string_view::npos)
      return false;
  }
  return chars > 0;
}

bool IsValidName(std::string_view Name) {
  return IsValidNameEx(Name, {});
}

bool IsXRefDependentName(std::string_view Name) {
  return Name.find('|') != std::string_view::npos;
}

bool IsHandleReference(std::string_view Text) {
  return !Text.empty() && Text[0] == '$';
}

void GetEntNameFromClass(std::string_view ClassName, int32_t N, std::string& S) {
  S = Utf8UpperCase(ClassName);
  // The prefix is tested on the upper-cased name, so its case does not matter: "TkvLine" with N =
  // 3 gives "LINE". N is capped at the length, and a name without the prefix stays whole.
  if (S.starts_with("TKV") && N > 0) S.erase(0, std::min(S.size(), size_t(N)));
}
