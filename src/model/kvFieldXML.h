#pragma once
// The XML form of a field-table row: the attribute its kind writes, and the value read back with
// the checks its flags and integer range ask for.
#include "model/kvFieldTable.h"
#include "model/kvXMLForm.h"

void PutXMLField(TkvXMLWriter& W, uint16_t AId, TkvFieldKind AKind, TkvFieldFlags AFlags,
                 const TkvFieldValue& AValue);
// 0 with AValue set, or the refusal's answer.
int32_t ReadXMLField(const TkvXMLValue& V, TkvFieldKind AKind, TkvFieldFlags AFlags, int32_t AMin,
                     int32_t AMax, TkvFieldValue& AValue);

template <class TRow>
void PutXMLField(TkvXMLWriter& W, const TRow& AField, const TkvFieldValue& AValue) {
  PutXMLField(W, AField.XMLId, AField.Kind, AField.Flags, AValue);
}
template <class TRow>
int32_t ReadXMLField(const TkvXMLValue& V, const TRow& AField, TkvFieldValue& AValue) {
  return ReadXMLField(V, AField.Kind, AField.Flags, AField.XMLMin, AField.XMLMax, AValue);
}
