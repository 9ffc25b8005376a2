// PreviewSteps.h — the converter's two preview steps: the preview of the GROB about to be
// written from the screen, and the preview of a GROB text file that already exists.
#pragma once

#include <string>

// True when the host file `path` exists and begins as a GROB text ("%%HP" or "GROB") or as a
// binary transfer file ("HPHP48-").
bool IsGrobTextFile(const std::string& path);

// Writes the GROB of CurrentSelection and FourGreyMode from the screen to a temporary file with
// the GROB writer, reads that text back and writes its preview to `pngPath`. False with `error`
// when a step fails; GrobFileName is left as it was.
bool PreviewSelection(int scale, const std::string& pngPath, std::string& error);

// Reads the GROB file `grobPath` (ASCII or binary form) (four greys when `grey`) and writes its
// preview to `pngPath`. False with `error` naming what is wrong with the file or the preview.
bool PreviewGrobFile(const std::string& grobPath, bool grey, int scale, const std::string& pngPath,
                     std::string& error);
