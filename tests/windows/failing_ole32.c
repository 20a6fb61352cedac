/* A stand-in ole32.dll for the error box's test: put beside a copy of the program and chosen
   with WINEDLLOVERRIDES=ole32=n,b, it hands what it can on to the system's combase.dll, where
   Wine keeps most of ole32 (ole32_forwards.py writes the forwarders), and defines these:
     StringFromCLSID   fails as it does when the system is out of memory (E_OUTOFMEMORY)
     CoInitialize      which combase has only as CoInitializeEx
   and what combase itself calls in ole32, for a program that uses neither monikers nor ole32's
   own classes. */
/* Defining the functions, not importing them. */
#define _OLE32_
#include <windows.h>

HRESULT WINAPI StringFromCLSID(REFCLSID id, LPOLESTR *text)
{
    (void)id;
    if (text)
        *text = NULL;
    return E_OUTOFMEMORY;
}

HRESULT WINAPI CoInitialize(LPVOID reserved)
{
    typedef HRESULT(WINAPI * Initialize)(LPVOID, DWORD);
    const HMODULE combase = LoadLibraryW(L"combase.dll");
    const Initialize initialize =
        combase ? (Initialize)(void (*)(void))GetProcAddress(combase, "CoInitializeEx") : NULL;
    return initialize ? initialize(reserved, COINIT_APARTMENTTHREADED) : E_UNEXPECTED;
}

void WINAPI DestroyRunningObjectTable(void)
{
    /* None was made. */
}

HRESULT WINAPI GetClassFile(LPCOLESTR file, CLSID *id)
{
    (void)file;
    (void)id;
    return MK_E_CANTOPENFILE;
}

HRESULT WINAPI Ole32DllGetClassObject(REFCLSID id, REFIID kind, void **object)
{
    (void)id;
    (void)kind;
    if (object)
        *object = NULL;
    return CLASS_E_CLASSNOTAVAILABLE;
}
