// SPDX-License-Identifier: MIT
#pragma once

namespace tarnwick::win {

/// Gives a window without a system frame the desktop's drop shadow by extending the frame one
/// pixel into the client area. `hwnd` is the native window handle. Answers whether it worked.
bool enableFramelessShadow(void* hwnd);

} // namespace tarnwick::win
