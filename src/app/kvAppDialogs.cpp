/*
 * Shows the message, question, file and print dialogs through Qt, unless a replacement function is
 * installed for that kind. Each kind keeps its hook in a static of its own; the Set function swaps
 * it, and the matching show, ask or execute function tests it first and leaves the whole answer to
 * it. File filters are rewritten by ToQtFileFilter only on the Qt path, so a hook sees them as the
 * caller wrote them.
 */
#include "app/kvAppDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringList>

#include <utility>

namespace {

// A static inside a function is built at the first call, so a hook can be installed during another
// file's static initialisation.
TkvMessageBoxHook& MessageBoxHook() {
  static TkvMessageBoxHook Hook;
  return Hook;
}

TkvQuestionHook& QuestionHook() {
  static TkvQuestionHook Hook;
  return Hook;
}

TkvOpenDialogHook& OpenDialogHook() {
  static TkvOpenDialogHook Hook;
  return Hook;
}

TkvSaveDialogHook& SaveDialogHook() {
  static TkvSaveDialogHook Hook;
  return Hook;
}

TkvPrintDialogHook& PrintDialogHook() {
  static TkvPrintDialogHook Hook;
  return Hook;
}

} // namespace

TkvMessageBoxHook SetMessageBoxHook(TkvMessageBoxHook AHook) {
  return std::exchange(MessageBoxHook(), std::move(AHook));
}

void ShowMessageBox(QWidget* AParent, TkvMessageKind AKind, const std::string& ACaption,
                    const std::string& AText) {
  if (MessageBoxHook()) {
    MessageBoxHook()(AParent, AKind, ACaption, AText);
    return;
  }
  // The title is filled in only here: a hook has already been given the caption as it came,
  // possibly empty.
  const QString Caption = QString::fromStdString(ACaption.empty() ? AppTitle : ACaption);
  const QString Text = QString::fromStdString(AText);
  switch (AKind) {
  case TkvMessageKind::Information:
    QMessageBox::information(AParent, Caption, Text);
    break;
  case TkvMessageKind::Warning:
    QMessageBox::warning(AParent, Caption, Text);
    break;
  case TkvMessageKind::Error:
    QMessageBox::critical(AParent, Caption, Text);
    break;
  }
}

void ShowException(QWidget* AParent, const std::string& AMessage) {
  // Goes through ShowMessageBox, so an installed message hook receives errors too.
  ShowMessageBox(AParent, TkvMessageKind::Error, AppTitle, AMessage);
}

TkvQuestionHook SetQuestionHook(TkvQuestionHook AHook) {
  return std::exchange(QuestionHook(), std::move(AHook));
}

bool AskQuestion(QWidget* AParent, const std::string& AText) {
  if (QuestionHook()) return QuestionHook()(AParent, AText);
  return QMessageBox::question(AParent, AppTitle, QString::fromStdString(AText),
                               QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

TkvOpenDialogHook SetOpenDialogHook(TkvOpenDialogHook AHook) {
  return std::exchange(OpenDialogHook(), std::move(AHook));
}

bool ExecuteOpenDialog(QWidget* AParent, const std::string& AFilter, std::string& AFileName) {
  if (OpenDialogHook()) return OpenDialogHook()(AParent, AFilter, AFileName);
  const QString Proposed = QString::fromStdString(AFileName);
  const QString Chosen =
      QFileDialog::getOpenFileName(AParent, {}, Proposed, ToQtFileFilter(AFilter));
  // Cancelling gives an empty name; the caller's AFileName then keeps its proposal.
  if (Chosen.isEmpty()) return false;
  AFileName = Chosen.toStdString();
  return true;
}

TkvSaveDialogHook SetSaveDialogHook(TkvSaveDialogHook AHook) {
  return std::exchange(SaveDialogHook(), std::move(AHook));
}

bool ExecuteSaveDialog(QWidget* AParent, const std::string& AFilter, std::string& AFileName,
                       int& AFilterIndex) {
  if (SaveDialogHook()) return SaveDialogHook()(AParent, AFilter, AFileName, AFilterIndex);
  const QStringList Filters = ToQtFileFilter(AFilter).split(";;");
  // value() gives an empty string for an index outside the list, so a proposal of 0 preselects
  // nothing.
  QString Selected = Filters.value(AFilterIndex - 1);
  const QString Chosen = QFileDialog::getSaveFileName(
      AParent, {}, QString::fromStdString(AFileName), Filters.join(";;"), &Selected,
      QFileDialog::DontConfirmOverwrite);
  if (Chosen.isEmpty()) return false;
  AFileName = Chosen.toStdString();
  // Found by text: the third entry gives 2 + 1 = 3, equal entries give the first one's number, and
  // an entry not in the list gives 0.
  AFilterIndex = int(Filters.indexOf(Selected)) + 1;
  return true;
}

TkvPrintDialogHook SetPrintDialogHook(TkvPrintDialogHook AHook) {
  return std::exchange(PrintDialogHook(), std::move(AHook));
}

bool ExecutePrintDialog(QWidget* AParent, QPrinter& APrinter) {
  if (PrintDialogHook()) return PrintDialogHook()(AParent, APrinter);
  QPrintDialog D(&APrinter, AParent);
  return D.exec() == QDialog::Accepted;
}

QString ToQtFileFilter(const std::string& AFilter) {
  // Entries come in pairs: the text shown, then its patterns; the text already names them.
  const QStringList Parts = QString::fromStdString(AFilter).split('|');
  QStringList Entries;
  for (qsizetype I = 0; I + 1 < Parts.size(); I += 2) {
    QString Text = Parts[I];
    const QString Patterns = Parts[I + 1].split(';', Qt::SkipEmptyParts).join(' ');
    const qsizetype Open = Text.indexOf('(');
    // Cut at the first parenthesis, or the patterns would stand there twice.
    if (Open >= 0) Text = Text.left(Open).trimmed();
    Entries << QString("%1 (%2)").arg(Text, Patterns);
  }
  return Entries.join(";;");
}
