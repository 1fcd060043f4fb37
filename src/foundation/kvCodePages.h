#pragma once
// Encoding names and Windows code pages: the names documents declare (XML encodings and their
// aliases) and the names drawing headers carry in "$DWGCODEPAGE".
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

class TCodePageIdTable {
public:
  // Does nothing when APrimaryName is empty or already known (as a primary or secondary name);
  // else enters it and each alias not yet known.
  void AddId(int32_t ACodePage, std::string_view APrimaryName,
             std::initializer_list<std::string_view> ASecondaryNames = {});
  // The code page of a primary, else a secondary name (any case); -1 when unknown.
  int32_t GetCodePage(std::string_view AName) const;
  // The primary name of the code page, else one of its aliases; "" when not in the table.
  std::string GetName(int32_t ACodePage) const;
  bool IsExists(std::string_view AName) const;

private:
  struct TLess {
    using is_transparent = void;
    bool operator()(std::string_view A, std::string_view B) const;
  };
  std::map<std::string, int32_t, TLess> FPrimaryIds;
  std::map<std::string, int32_t, TLess> FSecondaryIds;
};

// The process-wide table of encoding names, filled on first use.
const TCodePageIdTable& CodePageIdTable();

// The code page of a "$DWGCODEPAGE" name ("ANSI_1252", "DOS866", "ISO8859-1" ...); 0 when not
// recognised.
int32_t DWGCodePageToCodePage(std::string_view AName);
// The "$DWGCODEPAGE" name of a code page; "" when there is none.
std::string CodePageToDWGCodePage(int32_t ACodePage);

// Whether text in the code page can be converted here. Code pages without a converter (720 and
// 52936 among them) answer False and a message saying so.
bool IsCodePageConvertible(int32_t ACodePage, std::string* AMessage = nullptr);

void kvCodePagesInitialize();
