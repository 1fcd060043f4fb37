#pragma once
// TIniFile: the subset of the toolkit's INI-file class that the viewer and the export dialogs use.
//
// The file is UTF-8 text of "[Section]" headers and "Key=Value" lines. It is read once when the
// object is created (a missing file is an empty one); reads answer from memory; every write
// (WriteString, WriteInteger, WriteBool, EraseSection, DeleteKey) rewrites the whole file at once,
// through a temporary file renamed over it, so nothing waits for the destructor. Lines the class
// does not understand (comments starting with ";" or "#", blank lines, lines without "=") are kept.
//
// As with the platform's profile functions: section and key names compare ignoring case; keys and
// values are trimmed of blanks; a value enclosed in a matching pair of double or single quotes is
// read without them; nothing is escaped (a value holding a line break is cut at it).
#include "platform/Exception.h"

#include <cstdint>
#include <string>
#include <vector>

KV_DECLARE_EXCEPTION(EIniFileException, Exception);

class TIniFile {
public:
  explicit TIniFile(std::string FileName);
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  const std::string& GetFileName() const { return FFileName; }

  // The value, or Default when the key is absent (an empty value is a value).
  std::string ReadString(const std::string& Section, const std::string& Ident,
                         const std::string& Default) const;
  // The value read as an integer ("$1F" and "0x1F" are hexadecimal); Default when absent or not a
  // number.
  int32_t ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default) const;
  // ReadInteger(Default as 1 or 0) != 0: "1" is true, "0" false, "yes" gives Default.
  bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) const;

  // Sets the value (adding the section and the key at their ends when new) and writes the file.
  // Empty section or key names are ignored. Raise EIniFileException when the file cannot be
  // written.
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
  void WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value);
  // Written as "1" or "0".
  void WriteBool(const std::string& Section, const std::string& Ident, bool Value);

  // The key names of the section in file order (empty when absent).
  std::vector<std::string> ReadSection(const std::string& Section) const;
  // The section names in file order.
  std::vector<std::string> ReadSections() const;
  // "Key=Value" for every key of the section.
  std::vector<std::string> ReadSectionValues(const std::string& Section) const;

  // Removes the section with its keys; removes one key. Both write the file when they change it.
  void EraseSection(const std::string& Section);
  void DeleteKey(const std::string& Section, const std::string& Ident);

  // As in the toolkit: a section exists when it holds at least one key.
  bool SectionExists(const std::string& Section) const;
  bool ValueExists(const std::string& Section, const std::string& Ident) const;

  // Writes the file now (every write already does).
  void UpdateFile();

private:
  struct TLine {
    bool IsKey = false;
    std::string Key;   // trimmed, when IsKey
    std::string Value; // trimmed, as written, when IsKey
    std::string Raw;   // the line as read, when not a key
  };
  struct TSection {
    bool HasHeader = false; // false only for the lines before the first section header
    std::string Name;
    std::vector<TLine> Lines;
  };

  TSection* FindSection(const std::string& Section);
  const TSection* FindSection(const std::string& Section) const;
  const TLine* FindKey(const std::string& Section, const std::string& Ident) const;
  void Load();

  std::string FFileName;
  std::vector<TSection> FSections;
};
