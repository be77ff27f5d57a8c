// SPDX-License-Identifier: MIT
#include "host/windows/WindowShadow.h"

#include <dwmapi.h>
#include <windows.h>

namespace tarnwick::win {

bool enableFramelessShadow(void* hwnd) {
    // A one-pixel frame margin is enough for DWM to draw the shadow; the page covers the pixel.
    const MARGINS margins{1, 1, 1, 1};
    return SUCCEEDED(DwmExtendFrameIntoClientArea(static_cast<HWND>(hwnd), &margins));
}

} // namespace tarnwick::win
