// CoCreateInstance over the process's class registry. The layer's own
// classes (shell windows, browser, HTML document, global interface table)
// register themselves when the library loads; tests may register fakes.
// A class is created only for the contexts it was registered with, like a
// class whose server kinds are listed in the registry. Any thread.
#pragma once

#include <functional>

#include "com/unknown.h"

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_REMOTE_SERVER 0x10
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL \
    (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

// Gives the new object with one reference, or null when it cannot be made.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** out);

namespace pagelark::com {

using ClassFactory = std::function<IUnknown*()>;

// Registers (or replaces) a class; contexts is a CLSCTX_ mask.
void RegisterComClass(REFCLSID clsid, DWORD contexts, ClassFactory factory);
void UnregisterComClass(REFCLSID clsid);
bool IsClassRegistered(REFCLSID clsid);

// Registers a class for the life of the object (test fakes), putting back
// what was registered before.
class ScopedClass {
  public:
    ScopedClass(REFCLSID clsid, DWORD contexts, ClassFactory factory);
    ~ScopedClass();
    ScopedClass(const ScopedClass&) = delete;
    ScopedClass& operator=(const ScopedClass&) = delete;

  private:
    CLSID clsid_;
    bool hadOld_ = false;
    DWORD oldContexts_ = 0;
    ClassFactory old_;
};

}  // namespace pagelark::com
