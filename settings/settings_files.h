// Where the options program keeps its settings files: the folder of its
// program file, as every program of the product looks for them there.
// Tests point it at a folder of their own.
#pragma once

#include "afx/cstring.h"

// The folder of the settings files, with its trailing separator.
CString SettingsFolder();
// SettingsFolder() + name.
CString SettingsFilePath(const char* name);
// Test seam: use this folder (with its trailing separator) instead; "" restores.
void SetSettingsFolderForTest(const char* folder);

// The caption of the options program's warning boxes.
#define PL_WARNING_CAPTION "Vantoria Pagelark - Warning!"
// The box that tells the person a settings file could not be written, and
// why when the reason is known (the folder or link at fault, or the
// system's reason).
void ReportSettingsWriteFailure(const char* fileName, const CString& reason = CString());
