// GoogleTest for the Windows build. It would copy each failure to the debugger, which crashes Wine on an emulator.
#include <windows.h>

#define OutputDebugStringA lstrlenA
#include "src/gtest-all.cc"
