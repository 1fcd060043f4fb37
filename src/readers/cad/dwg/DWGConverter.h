#pragma once
// The document of a DWG picture: a drawing document that also holds the file's preview bitmap
// (after a preview-only load) and the stop flag its readers test between objects.
#include <memory>
#include <string>

#include "model/DXFConv.h"

class TBitmap;

class TkvDWGConverter : public TkvDXFConverter {
  KV_OBJECT_CLASS(TkvDWGConverter)
public:
  TkvDWGConverter();
  // The version of a DWG file's first six characters (AVersionText may hold more of the file's
  // first bytes); EdwgError "Unsupported old DWG version ID:" or "Unsupported new DWG version
  // ID:" with the six in quotes (in hexadecimal when they are not text) for one it does not
  // know, followed by what the file is instead when the text is no version at all.
  int32_t CheckFileVersion(const std::string& AVersionText, TkvDWGVersion& AVersion) override;
  void DoInitialize() override;
  void StopLoading() override;

  bool GetStopped() const { return FStopped; }
  void SetStopped(bool AValue) { FStopped = AValue; }
  // The preview bitmap; nullptr unless a preview-only load found one.
  TBitmap* GetPreview() const { return FImage.get(); }
  void SetPreview(std::unique_ptr<TBitmap> AImage);

protected:
  ~TkvDWGConverter() override;
  friend class TkvDXFConverter; // its factories make and, on failure, delete documents

private:
  std::unique_ptr<TBitmap> FImage;
  bool FStopped = false;
};
