/*
 * Opens font faces through SDL_ttf, measures strings with them and renders strings into RGBA
 * bitmaps. The run's FontState holds the open faces and a bounded cache of rasters, dropped in
 * least recently used order. Measuring and rendering both go through Face, which initialises the
 * library on first use. When that or a font file fails, sizes come back as 0 and rasters as null,
 * with one warning in place of one per text.
 */
#include "engine/ui/font.h"

#include "engine/media/sdl_library.h"

#include <algorithm>
#include <list>
#include <map>
#include <tuple>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/run_state.h"

namespace duckrail {
namespace {

constexpr std::size_t kMaxCachedRasters = 512;
constexpr int kMinPixelSize = 1;
constexpr int kMaxPixelSize = 512;

struct FontState {
  std::string regularFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::string boldFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  bool initTried = false;
  bool initOk = false;
  bool failureLogged = false;
  // Open faces by (bold, size, outline).
  std::map<std::tuple<bool, int, int>, TTF_Font*> faces;
  // Least recently used rasters first.
  std::list<std::string> order;
  // Each raster keeps its place in the order list, so a hit can be moved to the back without a
  // search. The map and the list must change together.
  std::unordered_map<std::string, std::pair<UiBitmapRef, std::list<std::string>::iterator>> rasters;

  ~FontState() { CloseFaces(); }

  void CloseFaces() {
    for (auto& [key, face] : faces) {
      // Faces that failed to open are stored as null and have nothing to close.
      if (face) Ttf().TTF_CloseFont(face);
    }
    faces.clear();
  }

  void LogFailure(const std::string& what) {
    if (failureLogged) return;
    failureLogged = true;
    Log::Warning("UI fonts unavailable ({}): texts will not show", what);
  }

  // Tries once and remembers the outcome; after a failure, later calls return false without
  // loading again.
  bool Init() {
    if (!initTried) {
      initTried = true;
      std::string error;
      if (!LoadTtf(error)) {
        LogFailure(error);
        return false;
      }
      // A library that is already initialised is used as it is; TTF_Init returns 0 on success.
      initOk = Ttf().TTF_WasInit() > 0 || Ttf().TTF_Init() == 0;
      if (!initOk) LogFailure(Sdl().SDL_GetError());
    }
    return initOk;
  }

  TTF_Font* Face(bool bold, int size, int outline) {
    if (!Init()) return nullptr;
    // Clamped before the key is made, so sizes 600 and 512 share one face.
    size = std::clamp(size, kMinPixelSize, kMaxPixelSize);
    const auto key = std::make_tuple(bold, size, outline);
    if (auto it = faces.find(key); it != faces.end()) return it->second;
    const std::string& file = bold ? boldFile : regularFile;
    TTF_Font* face = Ttf().TTF_OpenFont(file.c_str(), size);
    if (!face) {
      LogFailure(file + ": " + Sdl().SDL_GetError());
    } else {
      Ttf().TTF_SetFontHinting(face, TTF_HINTING_LIGHT);
      // The outline is a setting of the face itself, so each outline width needs its own face and
      // is part of the key.
      if (outline > 0) Ttf().TTF_SetFontOutline(face, outline);
    }
    // Null is stored too, so a missing file isn't opened again for each text; ClearCache allows a
    // new try.
    faces[key] = face;
    return face;
  }
};

// The run's fonts, their open faces and rasters.
FontState& State() {
  return RunState::Current().Get<FontState>();
}

// Size 24, bold, no outline and the text "Play" give "24b0|Play". The text comes last, so a '|'
// inside it can't make two keys collide.
std::string CacheKey(std::string_view text, int size, bool bold, int outline) {
  std::string key = std::to_string(size) + (bold ? "b" : "r") + std::to_string(outline) + '|';
  key.append(text);
  return key;
}

UiBitmapRef RenderString(TTF_Font* face, const std::string& text) {
  SDL_Surface* rendered =
      Ttf().TTF_RenderUTF8_Blended(face, text.c_str(), SDL_Color{255, 255, 255, 255});
  if (!rendered) return nullptr;
  // RGBA32 means the bytes lie in R, G, B, A order on any platform, which the alpha handling below
  // needs.
  SDL_Surface* rgba = Sdl().SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
  Sdl().SDL_FreeSurface(rendered);
  if (!rgba) return nullptr;
  auto bitmap = std::make_shared<UiBitmap>();
  bitmap->width = rgba->w;
  bitmap->height = rgba->h;
  bitmap->rgba.resize(static_cast<std::size_t>(rgba->w * rgba->h * 4));
  Sdl().SDL_LockSurface(rgba);
  const auto* src = static_cast<const std::uint8_t*>(rgba->pixels);
  const auto rowBytes = static_cast<std::size_t>(rgba->w * 4);
  for (int y = 0; y < rgba->h; ++y) {
    // Copied row by row because a surface's pitch may exceed width x 4 through padding, while the
    // bitmap's rows are packed tight.
    std::copy_n(
        src + static_cast<std::size_t>(y * rgba->pitch), rowBytes,
        bitmap->rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * rowBytes));
  }
  Sdl().SDL_UnlockSurface(rgba);
  Sdl().SDL_FreeSurface(rgba);
  // The colour is white everywhere; only the coverage in alpha matters.
  for (std::size_t i = 0; i < bitmap->rgba.size(); i += 4) {
    bitmap->rgba[i] = bitmap->rgba[i + 1] = bitmap->rgba[i + 2] = 255;
  }
  return bitmap;
}

}  // namespace

void Fonts::SetFontFiles(std::string regular, std::string bold) {
  FontState& s = State();
  // Cache keys don't name the font file, so without this the old faces and rasters would still be
  // served after the change.
  ClearCache();
  s.regularFile = std::move(regular);
  s.boldFile = std::move(bold);
  s.failureLogged = false;
}

bool Fonts::Available() {
  return State().Face(false, 16, 0) != nullptr;
}

int Fonts::MeasureWidth(std::string_view utf8, int pixelSize, bool bold) {
  if (utf8.empty()) return 0;
  TTF_Font* face = State().Face(bold, pixelSize, 0);
  if (!face) return 0;
  int w = 0;
  int h = 0;
  // SDL_ttf needs a null-terminated string, which a string_view doesn't promise.
  const std::string text(utf8);
  if (Ttf().TTF_SizeUTF8(face, text.c_str(), &w, &h) != 0) return 0;
  return w;
}

int Fonts::LineHeight(int pixelSize, bool bold) {
  TTF_Font* face = State().Face(bold, pixelSize, 0);
  return face ? Ttf().TTF_FontHeight(face) : 0;
}

int Fonts::LineSkip(int pixelSize, bool bold) {
  TTF_Font* face = State().Face(bold, pixelSize, 0);
  return face ? Ttf().TTF_FontLineSkip(face) : 0;
}

UiBitmapRef Fonts::Raster(std::string_view utf8, int pixelSize, bool bold, int outline) {
  if (utf8.empty()) return nullptr;
  FontState& s = State();
  outline = std::max(0, outline);
  const std::string key = CacheKey(utf8, pixelSize, bold, outline);
  if (auto it = s.rasters.find(key); it != s.rasters.end()) {
    // Moves the list node to the back as most recently used; splice keeps the stored iterator
    // valid.
    s.order.splice(s.order.end(), s.order, it->second.second);
    return it->second.first;
  }
  TTF_Font* face = s.Face(bold, pixelSize, outline);
  if (!face) return nullptr;
  UiBitmapRef bitmap = RenderString(face, std::string(utf8));
  // A failed render isn't cached, so the next call tries again.
  if (!bitmap) return nullptr;
  s.order.push_back(key);
  s.rasters.emplace(key, std::make_pair(bitmap, std::prev(s.order.end())));
  while (s.rasters.size() > kMaxCachedRasters) {
    // The map entry goes first because its key is read from the list's front. The new raster sits
    // at the back and so isn't the one dropped.
    s.rasters.erase(s.order.front());
    s.order.pop_front();
  }
  return bitmap;
}

std::size_t Fonts::CachedRasters() {
  return State().rasters.size();
}

void Fonts::ClearCache() {
  FontState& s = State();
  s.rasters.clear();
  s.order.clear();
  s.CloseFaces();
}

}  // namespace duckrail
