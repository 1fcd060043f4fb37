/*
 * Steps the number in a line edit from two auto-repeating buttons, taking the edit's text as the
 * starting value and sending each result through SetPosition.
 */
#include "app/kvUpDown.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// The edit is neither owned nor written here. An AMax below AMin is raised to AMin, since
// std::clamp needs ordered bounds.
TkvUpDown::TkvUpDown(QLineEdit* AAssociate, int32_t AMin, int32_t AMax, QWidget* AParent)
    : QWidget(AParent), FAssociate(AAssociate), FMin(AMin), FMax(std::max(AMin, AMax)),
      FPosition(AMin) {
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);
  for (bool Up : {true, false}) {
    auto* B = new QToolButton(this);
    B->setArrowType(Up ? Qt::UpArrow : Qt::DownArrow);
    B->setAutoRepeat(true);
    B->setFixedSize(16, 11);
    B->setFocusPolicy(Qt::NoFocus);
    connect(B, &QToolButton::clicked, this, [this, Up] { Step(Up ? 1 : -1); });
    Layout->addWidget(B);
    (Up ? FUp : FDown) = B;
  }
}

void TkvUpDown::SetPosition(int32_t AValue) {
  FPosition = std::clamp(AValue, FMin, FMax);
  if (FAssociate) FAssociate->setText(QString::number(FPosition));
}

void TkvUpDown::Step(int32_t ADelta) {
  bool Ok = false;
  const int Current = FAssociate ? FAssociate->text().trimmed().toInt(&Ok) : 0;
  // Text that is no integer steps from FPosition instead. With a range of 0 to 10, a typed 50 is
  // clamped first and steps down to 9. The 64-bit sum cannot overflow at the ends of int32_t.
  const int64_t From = Ok ? std::clamp<int64_t>(Current, FMin, FMax) : FPosition;
  SetPosition(int32_t(std::clamp<int64_t>(From + ADelta, FMin, FMax)));
}
