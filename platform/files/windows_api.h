// <windows.h> for the Windows host files: lean, without min/max macros, and without the
// macros that would rename the host layer's own methods (RemoveDirectory -> RemoveDirectoryW).
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef RemoveDirectory
