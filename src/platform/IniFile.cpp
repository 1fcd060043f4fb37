/*
 * Holds an INI file in memory as a list of sections with their lines and answers lookups from that
 * list. The constructor fills it through Load; an edit changes the list and then calls UpdateFile,
 * which writes the whole text again. Lines that are not keys keep their raw text, so comments and
 * blank lines return to their places. Lookups take the first section and the first key whose name
 * matches.
 */
#include "platform/IniFile.h"

#include "platform/Numbers.h"
#include "platform/Text.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

std::string_view Trim(std::string_view S) {
  while (!S.empty() && (S.front() == ' ' || S.front() == '\t'))
    S.remove_prefix(1);
  while (!S.empty() && (S.back() == ' ' || S.back() == '\t'))
    S.remove_suffix(1);
  return S;
}

// The value as the profile functions answer it: without one matching pair of enclosing quotes.
std::string Unquote(std::string_view Value) {
  // The size test keeps a lone quote as it is: one character would otherwise match itself as both
  // ends.
  if (Value.size() >= 2 && (Value.front() == '"' || Value.front() == '\'') &&
      Value.back() == Value.front())
    Value = Value.substr(1, Value.size() - 2);
  return std::string(Value);
}

// What one line can hold: the text before its first line break, trimmed.
std::string SingleLine(std::string_view S) {
  // Without the cut, a value such as "1\nKey=2" would become two lines of the file. When there is
  // no break, cut is npos and the whole text stays.
  const size_t cut = S.find_first_of("\r\n");
  return std::string(Trim(S.substr(0, cut)));
}

} // namespace

TIniFile::TIniFile(std::string FileName) : FFileName(std::move(FileName)) {
  Load();
}

void TIniFile::Load() {
  FSections.clear();
  // This entry also gives FSections.back() something to return when the file is missing or has no
  // header.
  FSections.push_back(TSection{}); // the lines before the first header
  std::ifstream file(FFileName, std::ios::binary);
  if (!file) return;
  std::stringstream buffer;
  buffer << file.rdbuf();
  std::string text = buffer.str();
  // Left in place, the byte order mark would join the first line and hide a header there.
  // UpdateFile does not write it back.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view trimmed = Trim(line);
    if (!trimmed.empty() && trimmed.front() == '[' && trimmed.find(']') != std::string_view::npos) {
      TSection section;
      section.HasHeader = true;
      section.Name = std::string(Trim(trimmed.substr(1, trimmed.find(']') - 1)));
      FSections.push_back(std::move(section));
      continue;
    }
    TLine entry;
    const size_t equals = trimmed.find('=');
    // A comment such as ";Size=3" must stay raw despite its equals sign, and so does "=3", which
    // has no name. Only the first sign splits: "a=b=c" is key a with value b=c.
    const bool comment = !trimmed.empty() && (trimmed.front() == ';' || trimmed.front() == '#');
    if (!comment && equals != std::string_view::npos && !Trim(trimmed.substr(0, equals)).empty()) {
      entry.IsKey = true;
      entry.Key = std::string(Trim(trimmed.substr(0, equals)));
      entry.Value = std::string(Trim(trimmed.substr(equals + 1)));
    } else {
      entry.Raw = std::string(line);
    }
    FSections.back().Lines.push_back(std::move(entry));
  }
}

// The section without a header never matches, so its lines are kept in the file but cannot be
// reached by name.
TIniFile::TSection* TIniFile::FindSection(const std::string& Section) {
  for (TSection& section : FSections)
    if (section.HasHeader && Utf8SameText(section.Name, Section)) return &section;
  return nullptr;
}

const TIniFile::TSection* TIniFile::FindSection(const std::string& Section) const {
  return const_cast<TIniFile*>(this)->FindSection(Section);
}

const TIniFile::TLine* TIniFile::FindKey(const std::string& Section,
                                         const std::string& Ident) const {
  const TSection* section = FindSection(Section);
  if (!section) return nullptr;
  const std::string key(Trim(Ident));
  for (const TLine& line : section->Lines)
    if (line.IsKey && Utf8SameText(line.Key, key)) return &line;
  return nullptr;
}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) const {
  const TLine* line = FindKey(Section, Ident);
  // Quotes come off only here; the stored value keeps them, so a rewrite of the file leaves them
  // as they were.
  return line ? Unquote(line->Value) : Default;
}

int32_t TIniFile::ReadInteger(const std::string& Section, const std::string& Ident,
                              int32_t Default) const {
  return StrToIntDef(ReadString(Section, Ident, {}), Default);
}

bool TIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) const {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident,
                           const std::string& Value) {
  // Cut and trimmed before the search, so that the names compared are the ones that would be
  // written.
  const std::string sectionName = SingleLine(Section);
  const std::string key = SingleLine(Ident);
  if (sectionName.empty() || key.empty()) return;
  TSection* section = FindSection(sectionName);
  if (!section) {
    TSection added;
    added.HasHeader = true;
    added.Name = sectionName;
    FSections.push_back(std::move(added));
    // Taken after push_back, which may move the sections in memory.
    section = &FSections.back();
  }
  const std::string value = SingleLine(Value);
  bool found = false;
  for (TLine& line : section->Lines) {
    if (line.IsKey && Utf8SameText(line.Key, key)) {
      line.Value = value;
      found = true;
      break;
    }
  }
  if (!found) {
    // After the last line that is not blank, so that a blank line before the next header stays.
    size_t at = section->Lines.size();
    // A key has an empty Raw, so without the IsKey test it would pass for a blank line. With a=1,
    // b=2 and one blank line, at goes from 3 to 2 and the new key lands before the blank.
    while (at > 0 && !section->Lines[at - 1].IsKey && Trim(section->Lines[at - 1].Raw).empty())
      --at;
    TLine line;
    line.IsKey = true;
    line.Key = key;
    line.Value = value;
    section->Lines.insert(section->Lines.begin() + ptrdiff_t(at), std::move(line));
  }
  UpdateFile();
}

void TIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

void TIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

std::vector<std::string> TIniFile::ReadSection(const std::string& Section) const {
  std::vector<std::string> keys;
  if (const TSection* section = FindSection(Section))
    for (const TLine& line : section->Lines)
      if (line.IsKey) keys.push_back(line.Key);
  return keys;
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> names;
  for (const TSection& section : FSections)
    if (section.HasHeader) names.push_back(section.Name);
  return names;
}

// Values come as stored, with any enclosing quotes, unlike those of ReadString.
std::vector<std::string> TIniFile::ReadSectionValues(const std::string& Section) const {
  std::vector<std::string> values;
  if (const TSection* section = FindSection(Section))
    for (const TLine& line : section->Lines)
      if (line.IsKey) values.push_back(line.Key + "=" + line.Value);
  return values;
}

void TIniFile::EraseSection(const std::string& Section) {
  const size_t before = FSections.size();
  // All sections of that name go; if one stayed, the next lookup would find it in place of the
  // first.
  std::erase_if(FSections, [&](const TSection& section) {
    return section.HasHeader && Utf8SameText(section.Name, Section);
  });
  if (FSections.size() != before) UpdateFile();
}

void TIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
  TSection* section = FindSection(Section);
  if (!section) return;
  const std::string key(Trim(Ident));
  // Duplicates of the key go too, or a later one would take over its value.
  const size_t removed = std::erase_if(
      section->Lines, [&](const TLine& line) { return line.IsKey && Utf8SameText(line.Key, key); });
  if (removed > 0) UpdateFile();
}

bool TIniFile::SectionExists(const std::string& Section) const {
  return !ReadSection(Section).empty();
}

bool TIniFile::ValueExists(const std::string& Section, const std::string& Ident) const {
  return FindKey(Section, Ident) != nullptr;
}

void TIniFile::UpdateFile() {
  std::string text;
  for (const TSection& section : FSections) {
    if (section.HasHeader) text += "[" + section.Name + "]\n";
    for (const TLine& line : section.Lines) {
      text += line.IsKey ? line.Key + "=" + line.Value : line.Raw;
      text += '\n';
    }
  }
  const std::string temporary = FFileName + ".tmp";
  bool ok = false;
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (file) {
      file.write(text.data(), std::streamsize(text.size()));
      // Closing flushes the buffer, so a full disk shows in fail() before the rename. Until then
      // the old file is untouched.
      file.close();
      ok = !file.fail();
    }
  }
  if (!ok || std::rename(temporary.c_str(), FFileName.c_str()) != 0) {
    std::remove(temporary.c_str());
    throw EIniFileException("Unable to write to " + FFileName);
  }
}
