/*
 * Translates between code pages and two families of names. Encoding names and their aliases live
 * in a lookup table built once, on the first call of CodePageIdTable. Drawing names are instead
 * parsed by rule, without that table. The way back, from page to drawing name, tries fixed names
 * first and then reshapes the table's primary name, so some results, such as "UTF-8", are not
 * names the parser recognises.
 */
#include "foundation/kvCodePages.h"

#include "platform/Text.h"

#include <cctype>

// Ordering without regard to case makes "UTF-8" and "utf-8" the same key, both when entering and
// when finding names.
bool TCodePageIdTable::TLess::operator()(std::string_view A, std::string_view B) const {
  return Utf8CompareText(A, B) < 0;
}

// Each name is checked against both maps before it goes in, so it belongs to one page only and the
// earliest entry wins. The order of the AddId calls therefore matters if two pages claim the same
// name.
void TCodePageIdTable::AddId(int32_t ACodePage, std::string_view APrimaryName,
                             std::initializer_list<std::string_view> ASecondaryNames) {
  if (APrimaryName.empty() || IsExists(APrimaryName)) return;
  FPrimaryIds.emplace(std::string(APrimaryName), ACodePage);
  for (std::string_view name : ASecondaryNames)
    if (!name.empty() && !IsExists(name)) FSecondaryIds.emplace(std::string(name), ACodePage);
}

int32_t TCodePageIdTable::GetCodePage(std::string_view AName) const {
  if (auto it = FPrimaryIds.find(AName); it != FPrimaryIds.end()) return it->second;
  if (auto it = FSecondaryIds.find(AName); it != FSecondaryIds.end()) return it->second;
  return -1;
}

// The maps are keyed by name, so this is a linear scan; if two primary names shared a page, the
// first in name order would be returned.
std::string TCodePageIdTable::GetName(int32_t ACodePage) const {
  for (const auto& [name, cp] : FPrimaryIds)
    if (cp == ACodePage) return name;
  for (const auto& [name, cp] : FSecondaryIds)
    if (cp == ACodePage) return name;
  return {};
}

bool TCodePageIdTable::IsExists(std::string_view AName) const {
  return FPrimaryIds.find(AName) != FPrimaryIds.end() ||
         FSecondaryIds.find(AName) != FSecondaryIds.end();
}

const TCodePageIdTable& CodePageIdTable() {
  static const TCodePageIdTable Table = [] {
    TCodePageIdTable t;
    t.AddId(437, "IBM437", {"DOS-437", "437", "cp437", "csPC8", "CodePage437"});
    t.AddId(720, "dos-720");
    t.AddId(850, "ibm850", {"DOS-850"});
    t.AddId(852, "ibm852", {"cp852", "DOS-852"});
    t.AddId(861, "ibm861", {"DOS-861"});
    t.AddId(862, "dos-862");
    t.AddId(866, "cp866", {"ibm866", "DOS-866"});
    t.AddId(869, "ibm869", {"DOS-869"});
    t.AddId(874, "Windows-874", {"DOS-874", "iso-8859-11", "TIS-620"});
    t.AddId(932, "shift_jis", {"x-sjis", "ms_Kanji", "csShiftJIS", "x-ms-cp932"});
    t.AddId(936, "gb2312", {"GB_2312-80", "iso-ir-58", "chinese", "csISO58GB231280", "csGB2312"});
    t.AddId(949, "ks_c_5601", {"ks_c_5601-1987", "korean", "csKSC56011987"});
    t.AddId(950, "big5", {"csbig5", "x-x-big5"});
    t.AddId(1250, "Windows-1250", {"x-cp1250"});
    t.AddId(1251, "Windows-1251", {"x-cp1251"});
    // The ASCII and Latin-1 aliases lead here as well, so "us-ascii" gives 1252, whereas
    // DWGCodePageToCodePage turns "ASCII" into 20127.
    t.AddId(1252, "Windows-1252", {"ANSI_X3.4-1968", "ANSI_X3.4-1986",  "ascii",
                                   "cp367",          "cp819",           "csASCII",
                                   "IBM367",         "ibm819",          "ISO_646.irv:1991",
                                   "iso_8859-1",     "iso_8859-1:1987", "ISO646-US",
                                   "iso8859-1",      "iso-8859-1",      "iso-ir-100",
                                   "iso-ir-6",       "latin1",          "us",
                                   "us-ascii",       "x-ansi"});
    t.AddId(1253, "Windows-1253");
    t.AddId(1254, "Windows-1254",
            {"ISO_8859-9", "ISO_8859-9:1989", "iso-8859-9", "iso-ir-148", "latin5"});
    t.AddId(
        1255, "Windows-1255",
        {"iso-8859-8", "iso-8859-8i", "ISO-8859-8 Visual", "ISO_8859-8-I", "ISO_8859-8", "visual"});
    t.AddId(1256, "Windows-1256", {"cp1256"});
    t.AddId(1257, "Windows-1257");
    t.AddId(1258, "Windows-1258");
    t.AddId(1361, "Johab");
    t.AddId(20866, "koi8-r", {"csKOI8R"});
    t.AddId(28592, "iso-8859-2",
            {"iso8859-2", "iso_8859-2", "latin2", "iso_8859-2:1987", "iso-ir-101", "l2",
             "csISOLatin2"});
    t.AddId(28593, "iso-8859-3",
            {"csISOLatin3", "ISO_8859-3", "ISO_8859-3:1988", "iso-ir-109", "l3", "latin3"});
    t.AddId(28594, "iso-8859-4",
            {"ISO_8859-4:1988", "iso-ir-110", "ISO_8859-4", "latin4", "l4", "csISOLatin4"});
    t.AddId(28595, "iso-8859-5",
            {"ISO_8859-5:1988", "iso-ir-144", "ISO_8859-5", "cyrillic", "csISOLatinCyrillic",
             "csISOLatin5"});
    t.AddId(28597, "iso-8859-7",
            {"ISO_8859-7:1987", "iso-ir-126", "ISO_8859-7", "ELOT_928", "ECMA-118", "greek",
             "greek8", "csISOLatinGreek"});
    t.AddId(50220, "iso-2022-jp", {"csISO2022JP"});
    t.AddId(50225, "ISO-2022-KR", {"csISO2022KR"});
    t.AddId(51932, "x-euc-jp",
            {"Extended_UNIX_Code_Packed_Format_for_Japanese", "csEUCPkdFmtJapanese", "x-euc"});
    t.AddId(52936, "HZ-GB-2312");
    t.AddId(65000, "UNICODE-1-1-UTF-7", {"csUnicode11UTF7", "utf-7"});
    t.AddId(65001, "UTF-8", {"unicode-1-1-utf-8", "unicode-2-0-utf-8"});
    return t;
  }();
  return Table;
}

namespace {

// substr stops at the end of S, so an S shorter than P simply compares unequal.
bool StartsWith(std::string_view S, std::string_view P) {
  return S.substr(0, P.size()) == P;
}

bool IsSeparator(char C) {
  return C == '-' || C == '_';
}

// The decimal number at the start of S (0 without digits, saturated far above any code page);
// ADigits counts the digits read.
int32_t LeadingNumber(std::string_view S, size_t& ADigits) {
  int64_t n = 0;
  ADigits = 0;
  while (ADigits < S.size() && std::isdigit(static_cast<unsigned char>(S[ADigits]))) {
    // Once n reaches the limit, further digits are counted but not added, which keeps n within 64
    // bits however long the run is.
    if (n < 1000000000) n = n * 10 + (S[ADigits] - '0');
    ++ADigits;
  }
  // A value above the limit becomes 0 before the narrowing, so "ANSI_99999999999" ends up as not
  // recognised.
  return static_cast<int32_t>(n > 1000000000 ? 0 : n);
}

} // namespace

// Works on an upper-case copy and allows one optional separator after the prefix, so "DOS866",
// "dos-866" and "DOS_866" all give 866. Text after the digits is ignored.
int32_t DWGCodePageToCodePage(std::string_view AName) {
  const std::string name = Utf8UpperCase(AName);
  std::string_view s = name;
  for (std::string_view prefix : {"ANSI", "DOS", "ISO"}) {
    if (!StartsWith(s, prefix)) continue;
    std::string_view rest = s.substr(prefix.size());
    if (!rest.empty() && IsSeparator(rest[0])) rest.remove_prefix(1);
    size_t digits = 0;
    const int32_t n = LeadingNumber(rest, digits);
    // For ANSI and DOS the number is the page itself; without digits it is 0, the answer for an
    // unknown name.
    if (prefix != "ISO") return n;
    // "ISO8859-n": 28590 + n; other ISO names are not code pages here.
    if (digits == 0 || n != 8859 || rest.size() < digits + 2 || !IsSeparator(rest[digits]))
      return 0;
    size_t partDigits = 0;
    // The size test above ensures a character after the separator, but it need not be a digit:
    // "ISO8859-1" gives 28591, "ISO8859-X" gives 0.
    const int32_t part = LeadingNumber(rest.substr(digits + 1), partDigits);
    return partDigits == 0 ? 0 : 28590 + part;
  }
  static constexpr std::pair<std::string_view, int32_t> Named[] = {
      {"JOHAB", 1361},  {"GB2312", 936},  {"KSC5601", 949},    {"BIG5", 950},
      {"ASCII", 20127}, {"UTF-16", 1200}, {"MAC-ROMAN", 10000}};
  // These names must match whole; "BIG5-2003" is not taken for "BIG5".
  for (const auto& [n, cp] : Named)
    if (s == n) return cp;
  return 0;
}

// The fixed cases come before the table because its names differ from the drawing form: page 437
// is "IBM437" there but must be written "DOS437".
std::string CodePageToDWGCodePage(int32_t ACodePage) {
  switch (ACodePage) {
  case 437:
  case 850:
  case 852:
  case 855:
  case 857:
  case 860:
  case 861:
  case 863:
  case 864:
  case 865:
  case 866:
  case 869:
    return "DOS" + std::to_string(ACodePage);
  case 874:
  case 932:
    return "ANSI_" + std::to_string(ACodePage);
  case 936:
    return "GB2312";
  case 949:
    return "KSC5601";
  case 950:
    return "BIG5";
  case 1200:
    return "UTF-16";
  case 1361:
    return "JOHAB";
  case 10000:
    return "MAC-ROMAN";
  case 20127:
    return "ASCII";
  default:
    break;
  }
  if (ACodePage >= 1250 && ACodePage <= 1259) return "ANSI_" + std::to_string(ACodePage);
  std::string name = CodePageIdTable().GetName(ACodePage);
  const std::string upper = Utf8UpperCase(name);
  // Drops the separator after the prefix and keeps the rest: page 28592 goes from "iso-8859-2" to
  // "iso8859-2", which DWGCodePageToCodePage reads back as 28592. The upper-case copy serves only
  // the tests, so the table's letter case survives.
  if ((StartsWith(upper, "ISO") || StartsWith(upper, "DOS")) && upper.size() > 3 &&
      IsSeparator(upper[3]))
    return name.erase(3, 1);
  if (StartsWith(upper, "WINDOWS")) {
    name.erase(0, 7);
    if (!name.empty() && name[0] == '-') name[0] = '_';
    return "ANSI" + name;
  }
  return name;
}

bool IsCodePageConvertible(int32_t ACodePage, std::string* AMessage) {
  // The sign is tested before the cast, so the -1 that GetCodePage gives for an unknown name is
  // refused and not turned into a huge unsigned page.
  if (ACodePage >= 0 && IsCodePageSupported(static_cast<uint32_t>(ACodePage))) return true;
  if (AMessage) *AMessage = "Code page " + std::to_string(ACodePage) + " is not supported";
  return false;
}

// Builds the table ahead of its first real use; repeated calls do nothing more.
void kvCodePagesInitialize() {
  CodePageIdTable();
}
