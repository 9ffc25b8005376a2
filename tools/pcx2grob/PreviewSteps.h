// PreviewSteps.h — the converter's preview of a GROB file that already exists, and how it tells
// such a file from a picture.
#pragma once

#include <string>

// True when the host file `path` exists and begins as a GROB text ("%%HP" or "GROB") or as a
// binary transfer file ("HPHP48-").
bool IsGrobTextFile(const std::string& path);

// Reads the GROB file `grobPath` (ASCII or binary form) (four greys when `grey`) and writes its
// preview to `pngPath`. False with `error` naming what is wrong with the file or the preview.
bool PreviewGrobFile(const std::string& grobPath, bool grey, int scale, const std::string& pngPath,
                     std::string& error);
