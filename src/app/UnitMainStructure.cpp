// The "Structure" page: the document's entity tree and the source text of the chosen entity.
#include "app/UnitMain.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTreeWidget>

#include <algorithm>
#include <string_view>

#include "foundation/kvEscapes.h"
#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/DXFEntity.h"
#include "platform/MessagePump.h"
#include "render/CADImage.h"

Q_DECLARE_METATYPE(TkvDXFEntity*)

namespace {

// The nodes of a fill, made apart from the tree and handed to it in one step at the end: the
// tree's model then announces one insertion instead of one per node.
struct TTreeFill {
  QList<QTreeWidgetItem*> Top;
  int32_t Added = 0;
  ~TTreeFill() { qDeleteAll(Top); }
};

bool IsTextByte(uint8_t C) {
  return C >= 0x20 || C == '\t' || C == '\r' || C == '\n';
}

} // namespace

QString SourceText(std::string_view ABytes, int32_t ACodePage) {
  const bool Text =
      std::all_of(ABytes.begin(), ABytes.end(), [](char C) { return IsTextByte(uint8_t(C)); });
  if (Text) {
    // Text as the document holds it: UTF-8 when the bytes are UTF-8, else the drawing's code page.
    QString U = QString::fromUtf8(ABytes.data(), qsizetype(ABytes.size()));
    if (!U.contains(QChar::ReplacementCharacter)) return U;
    std::string W;
    CodePageToWideString(ABytes, uint32_t(ACodePage), W);
    return QString::fromStdString(W);
  }
  // Binary source (a DWG file's, a binary DXF's): each byte as Latin-1, control bytes masked, so
  // line breaks stay and nothing undecodable reaches the list.
  QString R(qsizetype(ABytes.size()), Qt::Uninitialized);
  for (size_t I = 0; I < ABytes.size(); ++I) {
    const uint8_t C = uint8_t(ABytes[I]);
    const bool Control = !IsTextByte(C) || (C >= 0x7F && C < 0xA0);
    R[qsizetype(I)] = Control ? QChar('.') : QChar(C);
  }
  return R;
}

void TFormMain::FillStructureTree() {
  if (!FImg || !FImg->GetConverter()) return;
  TkvDXFConverter* Doc = FImg->GetConverter();
  prbProgress->setValue(0);
  prbProgress->setMaximum(std::max(Doc->Count(), 1));
  SetStatusText(pnlFileName, "Structure");
  pnlFileName->repaint();
  // The fill pumps the event loop; meanwhile the commands that would free the entities wait.
  FFillingTree = true;
  UpdateCommands();
  const auto Finish = [this] {
    FFillingTree = false;
    prbProgress->setValue(0);
    UpdateCommands();
    if (FCloseRequested) {
      FCloseRequested = false;
      QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
  };
  try {
    TTreeFill Fill;
    if (TkvDXFEntity* Main = Doc->GetMain())
      for (int32_t I = 0; I < Main->GetCount() && !FCloseRequested; ++I)
        if (QTreeWidgetItem* Node = AddStructureNode(Main->GetEntity(I), nullptr, Fill.Added))
          Fill.Top.append(Node);
    if (!FCloseRequested) {
      TreeView1->addTopLevelItems(Fill.Top);
      Fill.Top.clear();
    }
  } catch (...) {
    Finish();
    throw;
  }
  Finish();
}

QTreeWidgetItem* TFormMain::AddStructureNode(TkvDXFEntity* AEntity, QTreeWidgetItem* AParent,
                                             int32_t& AAdded) {
  if (!AEntity || FCloseRequested) return nullptr;
  auto* Node = AParent ? new QTreeWidgetItem(AParent) : new QTreeWidgetItem;
  Node->setText(0, QString::fromStdString(AEntity->EntName()));
  Node->setData(0, Qt::UserRole, QVariant::fromValue(AEntity));
  ++AAdded;
  // The hook runs the event loop at most every few tens of milliseconds; the bar follows then.
  if (HasProcessMessagesHook()) {
    const uint64_t Pumped = FLastPump;
    ProcessMessages();
    if (FLastPump != Pumped) prbProgress->setValue(std::min(AAdded, prbProgress->maximum()));
  }
  for (int32_t I = 0; I < AEntity->GetCount(); ++I)
    AddStructureNode(AEntity->GetEntity(I), Node, AAdded);
  return Node;
}

void TFormMain::TreeView1Change(QTreeWidgetItem* ANode) {
  if (!ANode || !ANode->isSelected()) return;
  const auto* Entity = ANode->data(0, Qt::UserRole).value<TkvDXFEntity*>();
  ShowSourceText(Entity ? static_cast<const char*>(Entity->GetSrcStart()) : nullptr,
                 Entity ? static_cast<const char*>(Entity->GetSrcEnd()) : nullptr);
}

void TFormMain::ShowSourceText(const char* AStart, const char* AEnd) {
  ListBox1->clear();
  if (!AStart || !AEnd || AEnd < AStart) return;
  const int32_t CodePage = FImg && FImg->GetConverter() ? FImg->GetConverter()->GetCodePage() : 0;
  const QString Text = SourceText({AStart, size_t(AEnd - AStart)}, CodePage);
  ListBox1->addItems(Text.split(QRegularExpression("\r\n|\n|\r")));
}
