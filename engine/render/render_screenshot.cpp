// Screenshots: the screen read back, and written out as a PNG.

#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/render/render_local.h"
#include "engine/render/screen.h"

namespace duckrail {

using namespace render_detail;

Image RenderModule::ReadScreen() {
  if (!impl_->Join()) return {};
  impl_->DrawFrame();
  Image image;
  const glm::ivec2 size = Screen::Size();
  image.width = size.x;
  image.height = size.y;
  image.rgba.resize(static_cast<std::size_t>(size.x) * size.y * 4);
  std::vector<std::uint8_t> bottomUp(image.rgba.size());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(Screen::Origin().x, Screen::Origin().y, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE,
               bottomUp.data());
  const std::size_t row = static_cast<std::size_t>(size.x) * 4;
  for (int y = 0; y < size.y; ++y) {
    std::memcpy(image.rgba.data() + y * row, bottomUp.data() + (size.y - 1 - y) * row, row);
  }
  for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return image;
}

// Debian's stb library exports the in-memory encoder; its header declares it only inside the
// implementation.
extern "C" unsigned char* stbi_write_png_to_mem(const unsigned char* pixels, int stride_bytes,
                                                int x, int y, int n, int* out_len);

bool RenderModule::CaptureScreenshot(const std::string& path) {
  const Image image = ReadScreen();
  if (image.width <= 0 || image.height <= 0) {
    Log::Error("screenshot: could not write {}: nothing is rendered", path);
    return false;
  }
  // No row filter and a middling deflate level: the pictures are flat-shaded, so the unfiltered
  // rows come out smaller than stb's per-row filter pick, and encoding takes less than half
  // as long as with its defaults (filter picked per row, level 8).
  stbi_write_force_png_filter = 0;
  stbi_write_png_compression_level = 4;
  int size = 0;
  unsigned char* png = stbi_write_png_to_mem(image.rgba.data(), image.width * 4, image.width,
                                             image.height, 4, &size);
  std::string why = "the picture could not be encoded";
  const bool written =
      png != nullptr && WriteWholeFile(path,
                                       std::string_view(reinterpret_cast<const char*>(png),
                                                        static_cast<std::size_t>(size)),
                                       why);
  std::free(png);
  if (!written) {
    Log::Error("screenshot: could not write {}: {}", path, why);
    return false;
  }
  Log::Info("screenshot: wrote {} ({}x{})", path, image.width, image.height);
  return true;
}

}  // namespace duckrail
