#pragma once
// The code-page indexes that drawings and proxy data keep, and the names of code pages.
#include <cstdint>
#include <string>

// The code page of a DWG code-page index 0..60; ADefault for any other index.
int32_t DWGCodePageIndexToCP(int32_t AIndex, int32_t ADefault);
// The first index holding the code page, 0 when none; with AUseSystem, 0 stands for the system
// code page and an unknown code page falls back to the system page's index.
int32_t CPToDWGCodePageIndex(int32_t ACodePage, bool AUseSystem);
// The "$DWGCODEPAGE" name; 0 stands for the system code page; "ANSI_" + number when no name, or
// when the name would not read back as the page ("UTF-8", "koi8-r").
std::string GetDWGCodePageName(int32_t ACodePage);
// The code page in which a DXF or DWG save writes a drawing of ACodePage (0: the system's): the
// drawing's own where other readers of both formats name it too (the Windows ANSI pages 874, 932,
// 936, 949, 950 and 1250 to 1258), else 1252. What the page lacks goes out as "\U+" escapes.
int32_t FileCodePage(int32_t ACodePage);
// The "$DWGCODEPAGE" name of a page FileCodePage gives, in the form other readers know
// ("ANSI_936", not "GB2312").
std::string FileCodePageName(int32_t AFilePage);
// The default ANSI code page of a locale: the system's here (the locale is not consulted).
int32_t GetLocaleAnsiCodePage(uint32_t ALocale = 0);
