// The "Structure" page: the document's entity tree and the source text of the chosen entity.
#include "app/MainWindow.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTreeWidget>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

#include "foundation/kvEscapes.h"
#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/DXFEntity.h"
#include "platform/MessagePump.h"
#include "render/CADImage.h"

namespace {

// A node of the tree: its entity and its text (shared by the nodes of one name) are members, so
// that a node costs one allocation, not a list of item values.
class TStructureNode : public QTreeWidgetItem {
public:
  TStructureNode(TkvDXFEntity* AEntity, const QString& AText)
      : QTreeWidgetItem(UserType), Entity(AEntity), FText(AText) {}
  QVariant data(int AColumn, int ARole) const override {
    if (AColumn == 0 && ARole == Qt::DisplayRole) return FText;
    return QTreeWidgetItem::data(AColumn, ARole);
  }
  TkvDXFEntity* const Entity;

private:
  const QString FText;
};

// Nodes are pumped for in groups: the pump itself waits tens of milliseconds between turns.
constexpr int32_t NodesPerPumpCheck = 64;

bool IsTextByte(uint8_t C) {
  return C >= 0x20 || C == '\t' || C == '\r' || C == '\n';
}

} // namespace

// The nodes of a fill, made apart from the tree and handed to it in one step at the end: the
// tree's model then announces one insertion instead of one per node. Nodes of one name share
// their text.
struct TFormMain::TTreeFill {
  QList<QTreeWidgetItem*> Top;
  int32_t Added = 0;
  std::unordered_map<std::string, QString> Names;
  ~TTreeFill() { qDeleteAll(Top); }
};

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
        if (QTreeWidgetItem* Node = AddStructureNode(Main->GetEntity(I), nullptr, Fill))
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
                                             TTreeFill& AFill) {
  if (!AEntity || FCloseRequested) return nullptr;
  std::string Name = AEntity->EntName();
  auto Text = AFill.Names.find(Name);
  if (Text == AFill.Names.end())
    Text = AFill.Names.emplace(Name, QString::fromStdString(Name)).first;
  auto* Node = new TStructureNode(AEntity, Text->second);
  if (AParent) AParent->addChild(Node);
  // The hook runs the event loop at most every few tens of milliseconds; the bar follows then.
  if (AFill.Added++ % NodesPerPumpCheck == 0 && HasProcessMessagesHook()) {
    const uint64_t Pumped = FLastPump;
    ProcessMessages();
    if (FLastPump != Pumped) prbProgress->setValue(std::min(AFill.Added, prbProgress->maximum()));
  }
  for (int32_t I = 0; I < AEntity->GetCount(); ++I)
    AddStructureNode(AEntity->GetEntity(I), Node, AFill);
  return Node;
}

void TFormMain::TreeView1Change(QTreeWidgetItem* ANode) {
  if (!ANode || !ANode->isSelected()) return;
  const auto* Node = ANode->type() == QTreeWidgetItem::UserType
                         ? static_cast<const TStructureNode*>(ANode)
                         : nullptr;
  const TkvDXFEntity* Entity = Node ? Node->Entity : nullptr;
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
