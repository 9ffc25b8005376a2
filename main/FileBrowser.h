// FileBrowser.h — the text-mode picker of PCX files, directories and drives.
#pragma once

#include <string>

// Lets the user pick a PCX file; gives its full name (drive, directory, name) or the empty text
// after Esc. The starting drive and directory are current again and text mode 3 is set on return.
std::string BrowsePcxFile();
