// The COM surface as the system's code includes it (the layer's stand-in
// for the COM headers, ATL's smart pointers and the COM support library).
#pragma once

#include "com/bstr.h"
#include "com/class_registry.h"
#include "com/codepage.h"
#include "com/comptr.h"
#include "com/dispatch.h"
#include "com/git.h"
#include "com/guid.h"
#include "com/hresult.h"
#include "com/init.h"
#include "com/ole.h"
#include "com/safearray.h"
#include "com/unknown.h"
#include "com/variant.h"

_COM_SMARTPTR_TYPEDEF(IDispatch, IID_IDispatch);
_COM_SMARTPTR_TYPEDEF(IGlobalInterfaceTable, IID_IGlobalInterfaceTable);
_COM_SMARTPTR_TYPEDEF(IOleContainer, IID_IOleContainer);
_COM_SMARTPTR_TYPEDEF(IEnumUnknown, IID_IEnumUnknown);
_COM_SMARTPTR_TYPEDEF(IServiceProvider, IID_IServiceProvider);
