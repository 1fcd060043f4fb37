// The "Structure" page: the document's entity tree and the source text of the chosen entity.
#include "app/UnitMain.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTreeWidget>

#include <algorithm>
#include <string_view>

#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/DXFEntity.h"
#include "platform/MessagePump.h"
#include "render/CADImage.h"

Q_DECLARE_METATYPE(TkvDXFEntity*)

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
    if (TkvDXFEntity* Main = Doc->GetMain())
      for (int32_t I = 0; I < Main->GetCount() && !FCloseRequested; ++I)
        AddStructureNode(Main->GetEntity(I), nullptr);
  } catch (...) {
    Finish();
    throw;
  }
  Finish();
}

void TFormMain::AddStructureNode(TkvDXFEntity* AEntity, QTreeWidgetItem* AParent) {
  if (!AEntity || FCloseRequested) return;
  auto* Node = AParent ? new QTreeWidgetItem(AParent) : new QTreeWidgetItem(TreeView1);
  Node->setText(0, QString::fromStdString(AEntity->EntName()));
  Node->setData(0, Qt::UserRole, QVariant::fromValue(AEntity));
  ProcessMessages();
  prbProgress->setValue(std::min(prbProgress->value() + 1, prbProgress->maximum()));
  for (int32_t I = 0; I < AEntity->GetCount(); ++I) AddStructureNode(AEntity->GetEntity(I), Node);
}

void TFormMain::TreeView1Change(QTreeWidgetItem* ANode) {
  if (!ANode || !ANode->isSelected()) return;
  ListBox1->clear();
  const auto* Entity = ANode->data(0, Qt::UserRole).value<TkvDXFEntity*>();
  const auto* Start = Entity ? static_cast<const char*>(Entity->GetSrcStart()) : nullptr;
  const auto* End = Entity ? static_cast<const char*>(Entity->GetSrcEnd()) : nullptr;
  if (!Start || !End || End < Start) return;
  const QString Text = QString::fromUtf8(Start, End - Start);
  ListBox1->addItems(Text.split(QRegularExpression("\r\n|\n|\r")));
}
