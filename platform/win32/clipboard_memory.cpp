// Global memory blocks: the handle is the block's address; the block table
// keeps the size asked for and the lock count. Every block is one byte
// longer than asked and that byte is zero.
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "win32/clipboard.h"
#include "win32/files.h"

namespace {

struct Block {
    SIZE_T size = 0;
    int locks = 0;
};

struct Table {
    std::mutex mu;
    std::map<void*, Block> blocks;
};

Table& T() {
    static Table* t = new Table;  // never destroyed: handles may be freed late
    return *t;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    // Room for the hidden terminating zero; calloc also zero-fills the rest.
    void* p = (flags & GMEM_ZEROINIT) ? std::calloc(bytes + 1, 1) : std::malloc(bytes + 1);
    if (!p) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    static_cast<char*>(p)[bytes] = 0;
    std::lock_guard<std::mutex> lock(T().mu);
    T().blocks[p] = Block{bytes, 0};
    return p;
}

HGLOBAL GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags) {
    std::lock_guard<std::mutex> lock(T().mu);
    auto it = T().blocks.find(memory);
    if (it == T().blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const SIZE_T old = it->second.size;
    void* p = std::realloc(memory, bytes + 1);
    if (!p) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if ((flags & GMEM_ZEROINIT) && bytes > old)
        std::memset(static_cast<char*>(p) + old, 0, bytes - old);
    static_cast<char*>(p)[bytes] = 0;
    Block b = it->second;
    b.size = bytes;
    T().blocks.erase(it);
    T().blocks[p] = b;
    return p;
}

LPVOID GlobalLock(HGLOBAL memory) {
    std::lock_guard<std::mutex> lock(T().mu);
    auto it = T().blocks.find(memory);
    if (it == T().blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ++it->second.locks;
    return memory;
}

BOOL GlobalUnlock(HGLOBAL memory) {
    std::lock_guard<std::mutex> lock(T().mu);
    auto it = T().blocks.find(memory);
    if (it == T().blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (it->second.locks > 0) --it->second.locks;
    // Like Windows: FALSE with NO_ERROR once the block is no longer locked.
    if (it->second.locks == 0) {
        SetLastError(NO_ERROR);
        return FALSE;
    }
    return TRUE;
}

SIZE_T GlobalSize(HGLOBAL memory) {
    std::lock_guard<std::mutex> lock(T().mu);
    auto it = T().blocks.find(memory);
    if (it == T().blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return it->second.size;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
    if (!memory) return nullptr;
    {
        std::lock_guard<std::mutex> lock(T().mu);
        auto it = T().blocks.find(memory);
        if (it == T().blocks.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return memory;
        }
        T().blocks.erase(it);
    }
    std::free(memory);
    return nullptr;
}
