// Screenshots: the screen read back, and written out as a PNG.

#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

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

namespace {

// Writes the bytes and makes sure they reached the file: a full disk shows itself only in a
// short write or at the final flush. A cut regular file is removed rather than left behind.
bool WriteWholeFile(const std::string& path, const unsigned char* bytes, std::size_t size,
                    std::string* why) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *why = std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(bytes, 1, size, file) == size;
  ok = std::fflush(file) == 0 && ok;
  if (!ok) *why = std::strerror(errno);
  if (std::fclose(file) != 0 && ok) {
    *why = std::strerror(errno);
    ok = false;
  }
  std::error_code ec;
  if (!ok && std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
  return ok;
}

}  // namespace

bool RenderModule::CaptureScreenshot(const std::string& path) {
  const Image image = ReadScreen();
  if (image.width <= 0 || image.height <= 0) {
    Log::Error("screenshot: could not write {}: nothing is rendered", path);
    return false;
  }
  int size = 0;
  unsigned char* png = stbi_write_png_to_mem(image.rgba.data(), image.width * 4, image.width,
                                             image.height, 4, &size);
  std::string why = "the picture could not be encoded";
  const bool written =
      png != nullptr && WriteWholeFile(path, png, static_cast<std::size_t>(size), &why);
  std::free(png);
  if (!written) {
    Log::Error("screenshot: could not write {}: {}", path, why);
    return false;
  }
  Log::Info("screenshot: wrote {} ({}x{})", path, image.width, image.height);
  return true;
}

}  // namespace duckrail
