#pragma once

// The Windows headers as every file of this backend takes them: as the system layer's Windows
// files do, with the common controls and the shell beside them.

#include "system/win32/windows_api.h"
// After windows.h, which they need.
#include <commctrl.h>
#include <shellapi.h>
