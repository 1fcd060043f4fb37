#pragma once
// Saves and prints to file ask before they replace a file. The save dialog cannot ask: the name
// chosen there gains its format's extension only afterwards.
#include <string>

class QWidget;

// Whether AFileName may be written. A name of no file may; otherwise the user is asked, told the
// file's name and, plainly, when it is the drawing open in the window (AOpenDrawing, compared by
// the file system's identity of the file, so any spelling of it counts); after "No" the user is
// told that nothing was written. With AOpenDrawingOnly another file is not asked about (a print
// dialog has asked already).
bool MayReplaceFile(QWidget* AWindow, const std::string& AFileName, const std::string& AOpenDrawing,
                    bool AOpenDrawingOnly = false);
