// CFile, CStdioFile and CFileException; text-mode writes turn each LF into CR LF.
#pragma once

#include "afx/cstring.h"
