// The GL the renderer draws with: the desktop's through libepoxy (GL 3.3 core or GLES 3.0,
// whichever the driver gives), the browser's WebGL 2 through GLES 3.0's own headers.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace duckrail::render_detail {

#ifdef __EMSCRIPTEN__
/// Only a GLES 3.0 context is to be had (WebGL 2).
inline constexpr bool kGlesOnly = true;
/// WebGL allows no wait on a fence: it is only asked whether the frame is done.
inline constexpr GLuint64 kFenceWaitNs = 0;
/// The picture is drawn at the device's pixels (its pixel ratio capped by the page), not at
/// the page's CSS pixels.
inline constexpr bool kDrawAtDevicePixels = true;
#else
inline constexpr bool kGlesOnly = false;
inline constexpr GLuint64 kFenceWaitNs = 1000000000;
inline constexpr bool kDrawAtDevicePixels = false;
#endif

}  // namespace duckrail::render_detail
