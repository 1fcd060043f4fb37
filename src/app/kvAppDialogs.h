#pragma once
// The message boxes and the open dialog of the viewer go through replaceable functions, so that
// tests answer them without a person at the screen.
#include <QString>

#include <functional>
#include <string>

#include "platform/SettingScope.h"

class QPrinter;
class QWidget;

enum class TkvMessageKind { Information, Warning, Error };

// Shows a message; Caption empty means the program's title.
using TkvMessageBoxHook = std::function<void(
    QWidget* AParent, TkvMessageKind AKind, const std::string& ACaption, const std::string& AText)>;
// Installs AHook (empty: the toolkit's message box) and answers the one before.
TkvMessageBoxHook SetMessageBoxHook(TkvMessageBoxHook AHook);
using TkvMessageBoxHookScope = TExchangeScope<SetMessageBoxHook>;
void ShowMessageBox(QWidget* AParent, TkvMessageKind AKind, const std::string& ACaption,
                    const std::string& AText);
// An error that reached the user interface: an error box titled with the program's name.
void ShowException(QWidget* AParent, const std::string& AMessage);

// Asks AText with the answers Yes and No, No proposed; answers whether Yes.
using TkvQuestionHook = std::function<bool(QWidget* AParent, const std::string& AText)>;
TkvQuestionHook SetQuestionHook(TkvQuestionHook AHook);
using TkvQuestionHookScope = TExchangeScope<SetQuestionHook>;
bool AskQuestion(QWidget* AParent, const std::string& AText);

// Asks for a file to open; AFileName brings the proposed name and takes the chosen one. AFilter
// is in the toolkit's form ("All (*.a;*.b)|*.a;*.b|A files (*.a)|*.a"). Answers whether a file
// was chosen.
using TkvOpenDialogHook =
    std::function<bool(QWidget* AParent, const std::string& AFilter, std::string& AFileName)>;
TkvOpenDialogHook SetOpenDialogHook(TkvOpenDialogHook AHook);
using TkvOpenDialogHookScope = TExchangeScope<SetOpenDialogHook>;
bool ExecuteOpenDialog(QWidget* AParent, const std::string& AFilter, std::string& AFileName);

// Asks for a file name to save under. AFilter is in the toolkit's form; AFilterIndex brings the
// proposed entry and takes the chosen one (1-based); AFileName brings the proposed name and
// takes the chosen one. Answers whether the user confirmed. The dialog does not ask before
// replacing a file: the name may still gain its format's extension, and the caller asks.
using TkvSaveDialogHook = std::function<bool(QWidget* AParent, const std::string& AFilter,
                                             std::string& AFileName, int& AFilterIndex)>;
TkvSaveDialogHook SetSaveDialogHook(TkvSaveDialogHook AHook);
using TkvSaveDialogHookScope = TExchangeScope<SetSaveDialogHook>;
bool ExecuteSaveDialog(QWidget* AParent, const std::string& AFilter, std::string& AFileName,
                       int& AFilterIndex);

// The print dialog over APrinter; answers whether the user confirmed. The toolkit's dialog asks
// itself before a print to file replaces a file.
using TkvPrintDialogHook = std::function<bool(QWidget* AParent, QPrinter& APrinter)>;
TkvPrintDialogHook SetPrintDialogHook(TkvPrintDialogHook AHook);
using TkvPrintDialogHookScope = TExchangeScope<SetPrintDialogHook>;
bool ExecutePrintDialog(QWidget* AParent, QPrinter& APrinter);

// The toolkit's filter "Text (*.a;*.b)|*.a;*.b|..." as the Qt file dialog writes it
// ("Text (*.a *.b);;...").
QString ToQtFileFilter(const std::string& AFilter);

// The section of the settings file that holds the general options.
inline constexpr const char* SettingsSection = "General";

// The program's title.
inline constexpr const char* AppTitle = "Vistrel";
