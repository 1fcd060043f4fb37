#pragma once
// The code-page indexes that drawings and proxy data keep, and the names of code pages.
#include <cstdint>
#include <string>

// The code page of a DWG code-page index 0..60; ADefault for any other index.
int32_t DWGCodePageIndexToCP(int32_t AIndex, int32_t ADefault);
// The first index holding the code page, 0 when none; with AUseSystem, 0 stands for the system
// code page and an unknown code page falls back to the system page's index.
int32_t CPToDWGCodePageIndex(int32_t ACodePage, bool AUseSystem);
// The "$DWGCODEPAGE" name; 0 stands for the system code page; "ANSI_" + number when no name.
std::string GetDWGCodePageName(int32_t ACodePage);
// The default ANSI code page of a locale: the system's here (the locale is not consulted).
int32_t GetLocaleAnsiCodePage(uint32_t ALocale = 0);
