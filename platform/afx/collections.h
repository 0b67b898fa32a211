// The MFC collection classes the system uses: arrays, the string list and
// the string-to-string map. Like MFC, an index outside the array is a
// programming error; here GetAt on a bad index gives a default value and
// SetAt on one does nothing, so bad input can never write out of bounds.
// Pointer arrays hold pointers only: the code that fills one owns and
// deletes its elements, as in MFC.
#pragma once

#include <algorithm>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "afx/cstring.h"

struct __POSITION {};
typedef __POSITION* POSITION;

namespace pagelark::afx {

template <typename T>
class ArrayOf {
public:
    INT_PTR GetSize() const { return static_cast<INT_PTR>(v_.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    bool IsEmpty() const { return v_.empty(); }
    void SetSize(INT_PTR n, INT_PTR /*growBy*/ = -1) { v_.resize(n > 0 ? static_cast<size_t>(n) : 0); }
    void RemoveAll() { v_.clear(); }
    void FreeExtra() { v_.shrink_to_fit(); }

    T GetAt(INT_PTR i) const { return Valid(i) ? v_[static_cast<size_t>(i)] : T(); }
    void SetAt(INT_PTR i, const T& x) {
        if (Valid(i)) v_[static_cast<size_t>(i)] = x;
    }
    // ElementAt and operator[] need a valid index, as in MFC.
    T& ElementAt(INT_PTR i) { return v_.at(static_cast<size_t>(i)); }
    const T& ElementAt(INT_PTR i) const { return v_.at(static_cast<size_t>(i)); }
    T& operator[](INT_PTR i) { return ElementAt(i); }
    const T& operator[](INT_PTR i) const { return ElementAt(i); }
    void SetAtGrow(INT_PTR i, const T& x) {
        if (i < 0) return;
        if (static_cast<size_t>(i) >= v_.size()) v_.resize(static_cast<size_t>(i) + 1);
        v_[static_cast<size_t>(i)] = x;
    }

    INT_PTR Add(const T& x) {
        v_.push_back(x);
        return GetSize() - 1;
    }
    INT_PTR Append(const ArrayOf& other) {
        INT_PTR first = GetSize();
        v_.insert(v_.end(), other.v_.begin(), other.v_.end());
        return first;
    }
    void Copy(const ArrayOf& other) { v_ = other.v_; }
    void InsertAt(INT_PTR i, const T& x, INT_PTR count = 1) {
        if (i < 0 || count <= 0) return;
        if (static_cast<size_t>(i) > v_.size()) v_.resize(static_cast<size_t>(i));
        v_.insert(v_.begin() + i, static_cast<size_t>(count), x);
    }
    void RemoveAt(INT_PTR i, INT_PTR count = 1) {
        if (!Valid(i) || count <= 0) return;
        size_t end = std::min(v_.size(), static_cast<size_t>(i + count));
        v_.erase(v_.begin() + i, v_.begin() + static_cast<std::ptrdiff_t>(end));
    }

    // For the layer's own code and range-for loops.
    auto begin() { return v_.begin(); }
    auto end() { return v_.end(); }
    auto begin() const { return v_.begin(); }
    auto end() const { return v_.end(); }

protected:
    bool Valid(INT_PTR i) const { return i >= 0 && static_cast<size_t>(i) < v_.size(); }
    std::vector<T> v_;
};

}  // namespace pagelark::afx

class CStringArray : public pagelark::afx::ArrayOf<CString> {
public:
    INT_PTR Add(const char* s) { return ArrayOf::Add(CString(s)); }
    INT_PTR Add(const CString& s) { return ArrayOf::Add(s); }
};
class CUIntArray : public pagelark::afx::ArrayOf<UINT> {};
class CDWordArray : public pagelark::afx::ArrayOf<DWORD> {};
class CByteArray : public pagelark::afx::ArrayOf<BYTE> {};
class CWordArray : public pagelark::afx::ArrayOf<WORD> {};
class CPtrArray : public pagelark::afx::ArrayOf<void*> {};

// Typed view of a pointer array, like CTypedPtrArray<CPtrArray, T*>.
template <typename Base, typename TPtr>
class CTypedPtrArray : public pagelark::afx::ArrayOf<TPtr> {};

// A doubly linked string list walked with POSITION values.
class CStringList {
public:
    CStringList() = default;
    CStringList(const CStringList&) = delete;
    CStringList& operator=(const CStringList&) = delete;
    ~CStringList() { RemoveAll(); }

    INT_PTR GetCount() const { return count_; }
    INT_PTR GetSize() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }
    POSITION AddTail(const char* s);
    POSITION AddHead(const char* s);
    void AddTail(const CStringList& other);
    CString& GetHead();
    CString& GetTail();
    CString RemoveHead();
    CString RemoveTail();
    void RemoveAll();
    POSITION GetHeadPosition() const { return Pos(head_); }
    POSITION GetTailPosition() const { return Pos(tail_); }
    CString& GetNext(POSITION& pos) const;
    CString& GetPrev(POSITION& pos) const;
    CString& GetAt(POSITION pos) const;
    void SetAt(POSITION pos, const char* s);
    void RemoveAt(POSITION pos);
    POSITION InsertBefore(POSITION pos, const char* s);
    POSITION InsertAfter(POSITION pos, const char* s);
    POSITION Find(const char* s, POSITION startAfter = nullptr) const;
    POSITION FindIndex(INT_PTR index) const;

private:
    struct Node {
        CString value;
        Node* prev = nullptr;
        Node* next = nullptr;
    };
    static POSITION Pos(Node* n) { return reinterpret_cast<POSITION>(n); }
    static Node* NodeOf(POSITION p) { return reinterpret_cast<Node*>(p); }
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    INT_PTR count_ = 0;
};

// Case-sensitive map from string keys to string values; the walk order is
// the order of the keys.
class CMapStringToString {
public:
    INT_PTR GetCount() const { return static_cast<INT_PTR>(m_.size()); }
    INT_PTR GetSize() const { return GetCount(); }
    bool IsEmpty() const { return m_.empty(); }
    BOOL Lookup(const char* key, CString& value) const;
    void SetAt(const char* key, const char* value) { m_[Key(key)] = CString(value); }
    CString& operator[](const char* key) { return m_[Key(key)]; }
    BOOL RemoveKey(const char* key) { return m_.erase(Key(key)) > 0; }
    void RemoveAll() { m_.clear(); }
    POSITION GetStartPosition() const;
    void GetNextAssoc(POSITION& pos, CString& key, CString& value) const;

private:
    static std::string Key(const char* k) { return k ? std::string(k) : std::string(); }
    std::map<std::string, CString> m_;
};
