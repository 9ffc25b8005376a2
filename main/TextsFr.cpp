// TextsFr.cpp — the French build's texts and keys (code page 437).
#include "main/BuildTexts.h"

// Defines the same BuildText as the English texts, so a program links only one of them; at the
// confirmation, 'O' (79) also accepts 'o' (79 + 32 = 111).
const BuildTexts BuildText = {
    'F',
    0,
    "                                proudly Present ",
    "Noms des fichiers (sans extention) :",
    "   - Nom de l' image PCX ( enter = Parcourir )    : ",
    "   - Nom de l' image GROB HP ( enter = m\x88"
    "me nom ) : ",
    "       Image en 4 Couleurs   ( o = oui )          ? ",
    'O',
    "Fichier introuvable : ",
    " ou erreur de lecture",
    "  taille: ",
    "Confirmez vous ?",
};
