#pragma once
// An up-down pair of arrow buttons bound to a line edit: each click steps the edit's integer by
// one within the range and writes it back; a position set from code is clamped and written too.
#include <QWidget>

#include <cstdint>

class QLineEdit;
class QToolButton;

class TkvUpDown : public QWidget {
public:
  TkvUpDown(QLineEdit* AAssociate, int32_t AMin, int32_t AMax, QWidget* AParent = nullptr);

  int32_t GetMin() const { return FMin; }
  int32_t GetMax() const { return FMax; }
  int32_t GetPosition() const { return FPosition; }
  // Clamps the value to the range and writes it into the edit.
  void SetPosition(int32_t AValue);
  // One step up (ADelta 1) or down (-1) from the edit's number, else from the position.
  void Step(int32_t ADelta);

private:
  QLineEdit* FAssociate;
  int32_t FMin, FMax, FPosition;
  QToolButton *FUp, *FDown;
};
