// An INI file read: every section and every key of it.
#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzSupport.h"
#include "platform/IniFile.h"

KV_FUZZ_ENTRY(fuzz_ini) {
  const kvfuzz::TInputFile File(Data, Size, ".ini");
  try {
    TIniFile Ini(File.Name());
    for (const std::string& Section : Ini.ReadSections())
      for (const std::string& Key : Ini.ReadSection(Section)) {
        (void)Ini.ReadInteger(Section, Key, 0);
        (void)Ini.ReadBool(Section, Key, false);
      }
  } catch (const Exception&) {
  }
  return 0;
}
