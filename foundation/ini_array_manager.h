// CINIArrayManager: parallel lists of keys and values loaded from and saved
// to a plain line file; it carries the per-site rules of customnavigate.ini
// (website text = keywords, 0xB6, control type). One object per user, one
// thread. The file is written as a text-mode stream writes it, so each line
// "key = value\r\n" lands on disk ending in CR CR LF; the whole text
// replaces the old file, which keeps its rights (a link stays a link).
#pragma once

#include "afx/afx.h"

class CINIArrayManager {
  public:
    CINIArrayManager();
    virtual ~CINIArrayManager();

    int LoadFile(const char* fileName);
    int SaveFile();
    // Why the last SaveFile that failed did not save, for a message: the
    // folder or link at fault, or the system's reason.
    const CString& SaveFailure() const { return m_strSaveFailure; }

    int FindKeyIndex(const char* text);
    int LookupValue(const char* text, CString& before, CString& after);
    int GetValue(const char* text, CString& before, CString& after);
    int LookupValueList(const char* text, CStringArray& tokens, const char* delimiters,
                        CString& after);
    void TokenizeValue(const char* value, CStringArray& out, const char* delimiters);

    void AddOrMerge(CString& key, CString& value);
    void MergeValue(const char* value, int index);
    void AppendIfNew(CString& current, const char* addition);
    int ContainsToken(const char* current, const char* addition);
    void SplitCommaList(const char* text, CStringArray& out);
    int IsTokenInList(const CStringArray& list, const char* text);

    void SplitLines(const char* text, CStringArray& out);
    int IsSeparatorChar(unsigned char byte);
    int IsBlankLine(const char* text);
    int ParseLines(const CStringArray& lines);

    void GetArrays(CStringArray** keys, CStringArray** values);
    CStringArray* GetKeys();
    CStringArray* GetValues();
    int SetValueAt(int index, const char* value);
    int RemoveAt(int index);
    void Clear();

  private:
    CString m_strFilePath;
    CString m_strSaveFailure;
    CStringArray m_arrKeys;
    CStringArray m_arrValues;
};
