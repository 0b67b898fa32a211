/*
 * A doubly linked string list of heap nodes with head, tail and count, whose POSITION values are
 * made from node pointers, and a string-to-string map over an ordered std::string-keyed map whose
 * positions are entry addresses, walked in key order. Positions stay valid until their node or
 * entry is removed.
 */
#include "afx/collections.h"

POSITION CStringList::AddTail(const char* s) {
    Node* n = new Node{CString(s), tail_, nullptr};
    // On an empty list the new node becomes the head as well as the tail.
    if (tail_) tail_->next = n; else head_ = n;
    tail_ = n;
    ++count_;
    return Pos(n);
}

POSITION CStringList::AddHead(const char* s) {
    Node* n = new Node{CString(s), nullptr, head_};
    if (head_) head_->prev = n; else tail_ = n;
    head_ = n;
    ++count_;
    return Pos(n);
}

// Copies each string of the other list, in order, onto this list's tail.
void CStringList::AddTail(const CStringList& other) {
    for (Node* n = other.head_; n; n = n->next) AddTail(n->value);
}

CString& CStringList::GetHead() { return head_->value; }
CString& CStringList::GetTail() { return tail_->value; }

CString CStringList::RemoveHead() {
    CString v = head_->value;
    RemoveAt(Pos(head_));
    return v;
}

CString CStringList::RemoveTail() {
    CString v = tail_->value;
    RemoveAt(Pos(tail_));
    return v;
}

void CStringList::RemoveAll() {
    Node* n = head_;
    while (n) {
        Node* next = n->next;
        delete n;
        n = next;
    }
    head_ = tail_ = nullptr;
    count_ = 0;
}

CString& CStringList::GetNext(POSITION& pos) const {
    Node* n = NodeOf(pos);
    pos = Pos(n->next);
    return n->value;
}

CString& CStringList::GetPrev(POSITION& pos) const {
    Node* n = NodeOf(pos);
    pos = Pos(n->prev);
    return n->value;
}

CString& CStringList::GetAt(POSITION pos) const { return NodeOf(pos)->value; }

void CStringList::SetAt(POSITION pos, const char* s) { NodeOf(pos)->value = s; }

// A null position is ignored and leaves the count unchanged.
void CStringList::RemoveAt(POSITION pos) {
    Node* n = NodeOf(pos);
    if (!n) return;
    if (n->prev) n->prev->next = n->next; else head_ = n->next;
    if (n->next) n->next->prev = n->prev; else tail_ = n->prev;
    delete n;
    --count_;
}

POSITION CStringList::InsertBefore(POSITION pos, const char* s) {
    Node* at = NodeOf(pos);
    // A null position inserts at the head; InsertAfter's null inserts at the tail.
    if (!at) return AddHead(s);
    Node* n = new Node{CString(s), at->prev, at};
    if (at->prev) at->prev->next = n; else head_ = n;
    at->prev = n;
    ++count_;
    return Pos(n);
}

POSITION CStringList::InsertAfter(POSITION pos, const char* s) {
    Node* at = NodeOf(pos);
    if (!at) return AddTail(s);
    Node* n = new Node{CString(s), at, at->next};
    if (at->next) at->next->prev = n; else tail_ = n;
    at->next = n;
    ++count_;
    return Pos(n);
}

POSITION CStringList::Find(const char* s, POSITION startAfter) const {
    // The search starts just after startAfter, or at the head when it is null, and compares with
    // CString equality.
    Node* n = startAfter ? NodeOf(startAfter)->next : head_;
    for (; n; n = n->next) {
        if (n->value == s) return Pos(n);
    }
    return nullptr;
}

POSITION CStringList::FindIndex(INT_PTR index) const {
    // Counts from zero: index 2 yields the third node. An index at or past the count yields null.
    if (index < 0) return nullptr;
    Node* n = head_;
    while (n && index-- > 0) n = n->next;
    return Pos(n);
}

BOOL CMapStringToString::Lookup(const char* key, CString& value) const {
    auto it = m_.find(Key(key));
    if (it == m_.end()) return FALSE;
    value = it->second;
    return TRUE;
}

// A position is the address of the map entry; the walk follows key order.
POSITION CMapStringToString::GetStartPosition() const {
    if (m_.empty()) return nullptr;
    return reinterpret_cast<POSITION>(const_cast<std::pair<const std::string, CString>*>(&*m_.begin()));
}

void CMapStringToString::GetNextAssoc(POSITION& pos, CString& key, CString& value) const {
    auto* entry = reinterpret_cast<std::pair<const std::string, CString>*>(pos);
    key = CString(std::string_view(entry->first));
    value = entry->second;
    // The next entry is found by looking the current key up again. The position becomes null after
    // the last key.
    auto it = m_.find(entry->first);
    ++it;
    pos = it == m_.end() ? nullptr : reinterpret_cast<POSITION>(const_cast<std::pair<const std::string, CString>*>(&*it));
}
