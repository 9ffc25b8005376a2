// BuildTexts.h — every text and key that differs between the French and the English build. Each
// build links exactly one definition of BuildText (main/TextsFr.cpp or main/TextsEn.cpp).
#pragma once

#include <cstdint>

struct BuildTexts {
    char language;                  // 'F' or 'E'
    uint8_t titleStartScanLine;     // register 9 when the title is first drawn: 0 French, 1 English
    const char* presents;           // title row 8
    const char* namesHeading;       // title row 14
    const char* pictureNamePrompt;  // title row 15, the first prompt
    const char* grobNamePrompt;     // second prompt
    const char* fourGreyPrompt;     // third prompt
    uint8_t yesKey;                 // upper-case yes key: 'O' or 'Y'
    const char* notFoundBefore;     // "Fichier introuvable : " / "Can't find the file : "
    const char* notFoundAfter;      // " ou erreur de lecture" / " or Read/Write error"
    const char* sizeLabel;          // "  taille: " / "  Size: "
    const char* confirmPrompt;      // "Confirmez vous ?" / "Are you sure ?"
};

extern const BuildTexts BuildText;
