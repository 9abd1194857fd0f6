// Frames drawn through the real GL path on an offscreen context (SDL's offscreen video driver,
// Mesa's llvmpipe), checked pixel by pixel against where the cameras say things are.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include <filesystem>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/canvas_draw.h"
#include "engine/render/lighting.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/render_module.h"
#include "engine/render/screen.h"
#include "tests/support/temp_dir.h"

namespace duckrail::test {
namespace {

const glm::vec4 kSky{0.20f, 0.60f, 0.30f, 1.0f};
const glm::vec4 kRed{0.90f, 0.10f, 0.10f, 1.0f};

// Channel distance between a pixel and a colour in [0, 1].
int Diff(glm::u8vec4 pixel, glm::vec4 color) {
  const glm::ivec3 want = glm::ivec3(glm::round(glm::vec3(color) * 255.0f));
  const glm::ivec3 got(pixel);
  const glm::ivec3 d = glm::abs(got - want);
  return std::max({d.x, d.y, d.z});
}

// One renderer for the whole run, as in the game: the GL driver is loaded once and stays, so
// each test's engine and scene are fresh but the context is not.
RenderModule* SharedRenderer(RenderOptions options, std::string& error) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  Log::SetEcho(false);
  options.hidden = true;
  options.vsync = false;
  std::unique_ptr<RenderModule> made = RenderModule::Create(options, error);
  return made.release();  // kept until the process ends
}

RenderModule* DesktopRenderer(std::string& error) {
  static std::string firstError;
  static RenderModule* renderer = SharedRenderer(RenderOptions{}, firstError);
  error = firstError;
  return renderer;
}

class RenderGlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    renderer_ = DesktopRenderer(error);
    if (!renderer_) GTEST_SKIP() << "no GL context could be made: " << error;
    Screen::SetSize(540, 960);
  }
  void TearDown() override {
    if (renderer_ && painter_ != 0) renderer_->RemoveOverlayPainter(painter_);
  }

  // A camera at the origin looking along +z over a flat sky, no fog, a light from above-front.
  Camera& MakeWorld() {
    SceneObject& settingsObject = ActiveScene().CreateObject("Settings");
    auto& settings = settingsObject.AddComponent<RenderSettings>();
    settings.skyTopColor = settings.skyHorizonColor = settings.skyBottomColor = kSky;
    settings.fog = false;
    SceneObject& lightObject = ActiveScene().CreateObject("Sun");
    lightObject.GetTransform().SetRotation(Euler(50.0f, 30.0f, 0.0f));
    lightObject.AddComponent<Light>();
    SceneObject& cameraObject = ActiveScene().CreateObject("Main Camera");
    cameraObject.SetTag("MainCamera");
    return cameraObject.AddComponent<Camera>();
  }

  MeshRenderer& MakeMesh(const std::string& name, PrimitiveShape shape, glm::vec3 position,
                         glm::vec4 color, glm::vec3 scale = glm::vec3(1.0f)) {
    SceneObject& o = ActiveScene().CreateObject(name);
    o.GetTransform().SetPosition(position);
    o.GetTransform().SetLocalScale(scale);
    auto& r = o.AddComponent<MeshRenderer>();
    r.mesh = shape;
    r.sharedMaterial = MakeMaterial(color);
    return r;
  }

  glm::u8vec4 PixelAt(const Image& image, glm::vec3 screen) {
    return image.At(static_cast<int>(screen.x), static_cast<int>(screen.y));
  }

  Engine engine;
  RenderModule* renderer_ = nullptr;
  int painter_ = 0;
};

TEST_F(RenderGlTest, ObjectAppearsWhereTheCameraProjectsItAndSkyElsewhere) {
  Camera& camera = MakeWorld();
  MeshRenderer& box = MakeMesh("Box", PrimitiveShape::Box, {1.0f, 2.0f, 10.0f}, kRed);
  box.sharedMaterial->unlit = true;

  const Image image = renderer_->ReadScreen();
  ASSERT_EQ(image.width, 540);
  ASSERT_EQ(image.height, 960);
  const glm::vec3 centre = camera.WorldToScreen({1.0f, 2.0f, 10.0f});
  ASSERT_GT(centre.z, 0.0f);
  // The projection puts the box right of and above the screen centre.
  EXPECT_GT(centre.x, 270.0f);
  EXPECT_GT(centre.y, 480.0f);
  EXPECT_LE(Diff(PixelAt(image, centre), kRed), 2);
  // Just past the box's edges, and in the corners: the sky.
  const glm::vec3 right = camera.WorldToScreen({1.6f, 2.0f, 9.5f});
  const glm::vec3 below = camera.WorldToScreen({1.0f, 1.2f, 9.5f});
  EXPECT_LE(Diff(PixelAt(image, right), kSky), 2);
  EXPECT_LE(Diff(PixelAt(image, below), kSky), 2);
  for (glm::ivec2 corner : {glm::ivec2(5, 5), glm::ivec2(534, 954)}) {
    EXPECT_LE(Diff(image.At(corner.x, corner.y), kSky), 2) << corner.x << "," << corner.y;
  }
  // Drawn once for the camera and once into the shadow map.
  EXPECT_EQ(renderer_->LastFrameStats().meshInstances, 2);
}

TEST_F(RenderGlTest, TheSkyFillsWhatOpaqueMeshesLeaveAndTransparentOnesBlendOverIt) {
  Camera& camera = MakeWorld();
  MeshRenderer& box = MakeMesh("Box", PrimitiveShape::Box, {-1.0f, 0.0f, 10.0f}, kRed);
  box.sharedMaterial->unlit = true;
  const glm::vec4 glass(0.0f, 0.0f, 1.0f, 0.5f);
  MeshRenderer& pane = MakeMesh("Pane", PrimitiveShape::Box, {1.0f, 0.0f, 10.0f}, glass);
  pane.sharedMaterial->unlit = true;
  const Image image = renderer_->ReadScreen();
  EXPECT_LE(Diff(PixelAt(image, camera.WorldToScreen({-1.0f, 0.0f, 9.5f})), kRed), 2);
  // Half the glass over the sky behind it.
  const glm::vec4 blended = glm::mix(kSky, glm::vec4(0.0f, 0.0f, 1.0f, 1.0f), 0.5f);
  EXPECT_LE(Diff(PixelAt(image, camera.WorldToScreen({1.0f, 0.0f, 9.5f})), blended), 3);
  EXPECT_LE(Diff(image.At(5, 5), kSky), 2);
}

TEST_F(RenderGlTest, LitFacesFacingTheLightAreBrighterAndShadowsFallOnTheGround) {
  Camera& camera = MakeWorld();
  camera.GetTransform().SetPosition({0.0f, 6.0f, -8.0f});
  camera.GetTransform().SetRotation(Euler(30.0f, 0.0f, 0.0f));
  // Light straight down: the top of a box is lit fully, its sides only by ambient light.
  ActiveScene().FindByName("Sun")->GetTransform().SetRotation(Euler(90.0f, 0.0f, 0.0f));
  const glm::vec4 grey(0.7f, 0.7f, 0.7f, 1.0f);
  MakeMesh("Ground", PrimitiveShape::Plane, {0.0f, 0.0f, 4.0f}, grey, glm::vec3(3.0f));
  MakeMesh("Box", PrimitiveShape::Box, {0.0f, 2.0f, 4.0f}, grey, glm::vec3(2.0f));

  const Image image = renderer_->ReadScreen();
  const auto brightness = [&](glm::vec3 world) {
    const glm::u8vec4 p = PixelAt(image, camera.WorldToScreen(world));
    return p.r + p.g + p.b;
  };
  const int top = brightness({0.0f, 3.0f, 4.0f});
  const int side = brightness({0.0f, 2.0f, 3.0f});
  const int shadowed = brightness({0.0f, 0.0f, 4.5f});  // under the box, seen past its front
  const int open = brightness({2.0f, 0.0f, 4.0f});
  EXPECT_GT(top, side + 60);
  EXPECT_GT(open, shadowed + 60);
  EXPECT_GE(renderer_->LastFrameStats().drawCalls, 4);  // sky, 2 meshes, shadow pass
}

TEST_F(RenderGlTest, FlatShadedSpheresShowFacetsAndSmoothOnesAGradient) {
  Camera& camera = MakeWorld();
  MeshRenderer& sphere = MakeMesh("Ball", PrimitiveShape::Sphere, {0.0f, 0.0f, 5.0f},
                                  glm::vec4(0.5f, 0.5f, 0.5f, 1.0f), glm::vec3(2.0f));
  // Distinct colours along a line across the ball: a facet is one colour, a smooth surface
  // shades every pixel a little differently.
  const auto shades = [&] {
    const Image image = renderer_->ReadScreen();
    const glm::vec3 c = camera.WorldToScreen({0.0f, 0.0f, 5.0f});
    std::set<std::tuple<int, int, int>> colours;
    for (int x = static_cast<int>(c.x) - 140; x <= static_cast<int>(c.x) + 140; ++x) {
      const glm::u8vec4 p = image.At(x, static_cast<int>(c.y) + 20);
      colours.insert({p.r, p.g, p.b});
    }
    return colours.size();
  };
  const std::size_t smooth = shades();
  sphere.flatShading = true;
  const std::size_t faceted = shades();
  EXPECT_GE(faceted, 3u);
  EXPECT_LE(faceted, 12u);
  EXPECT_GT(smooth, 2 * faceted);
}

TEST_F(RenderGlTest, OverlayCameraDrawsOnTopOfTheMainOne) {
  Camera& camera = MakeWorld();
  MakeMesh("Far Wall", PrimitiveShape::Box, {0.0f, 0.0f, 20.0f}, kRed,
           glm::vec3(30.0f, 30.0f, 1.0f))
      .sharedMaterial->unlit = true;
  // The gun: on its own layer, in front of the wall but seen only by the overlay camera,
  // which starts from cleared depth so even a far wall could not hide it.
  const glm::vec4 blue(0.1f, 0.2f, 0.9f, 1.0f);
  MeshRenderer& gun = MakeMesh("Gun", PrimitiveShape::Sphere, {0.0f, 0.0f, 25.0f}, blue);
  gun.sharedMaterial->unlit = true;
  gun.Owner().SetLayer(9);
  camera.cullingMask = LayerMask::All();
  camera.cullingMask.value &= ~LayerMask::Of(9).value;
  SceneObject& overlayObject = ActiveScene().CreateObject("Gun Camera");
  auto& overlay = overlayObject.AddComponent<Camera>();
  overlay.depth = 1.0f;
  overlay.clearFlags = CameraClear::Depth;
  overlay.cullingMask = LayerMask::Of(9);

  const Image image = renderer_->ReadScreen();
  EXPECT_LE(Diff(PixelAt(image, overlay.WorldToScreen({0.0f, 0.0f, 25.0f})), blue), 2);
  EXPECT_LE(Diff(PixelAt(image, camera.WorldToScreen({3.0f, 3.0f, 19.5f})), kRed), 2);
  EXPECT_EQ(renderer_->LastFrameStats().cameras, 2);

  // Switched off, the overlay no longer draws: the wall shows where the gun was.
  overlay.SetEnabled(false);
  const Image without = renderer_->ReadScreen();
  EXPECT_LE(Diff(PixelAt(without, camera.WorldToScreen({0.0f, 0.0f, 19.5f})), kRed), 2);
}

TEST_F(RenderGlTest, ParticlesDrawAsBillboardsWithTheirColour) {
  Camera& camera = MakeWorld();
  SceneObject& fx = ActiveScene().CreateObject("Splash");
  fx.GetTransform().SetPosition({0.0f, 0.0f, 6.0f});
  auto& particles = fx.AddComponent<ParticleSystem>();
  particles.shape = ParticleShape::Point;
  particles.speed = {0.0f, 0.0f};
  particles.size = {1.0f, 1.0f};
  particles.look = ParticleLook::Square;
  const glm::vec4 yellow(1.0f, 0.85f, 0.1f, 1.0f);
  particles.startColors = {yellow};
  particles.burstCount = 5;
  particles.Play();

  const Image image = renderer_->ReadScreen();
  EXPECT_LE(Diff(PixelAt(image, camera.WorldToScreen({0.0f, 0.0f, 6.0f})), yellow), 2);
  EXPECT_LE(Diff(PixelAt(image, camera.WorldToScreen({0.8f, 0.0f, 6.0f})), kSky), 2);
  EXPECT_EQ(renderer_->LastFrameStats().particles, 5);
}

TEST_F(RenderGlTest, UiQuadsDrawOverTheSceneWithTheirTextures) {
  MakeWorld();
  // A 2×1 texture: left texel white, right texel transparent.
  const std::uint8_t texels[] = {255, 255, 255, 255, 0, 0, 0, 0};
  const TextureId texture = CreateTexture(2, 1, texels, TextureFilter::Nearest);
  const glm::vec4 purple(0.6f, 0.2f, 0.8f, 1.0f);
  painter_ = renderer_->AddOverlayPainter([&](UiDrawList& list, glm::ivec2 size) {
    EXPECT_EQ(size, glm::ivec2(540, 960));
    list.AddRect({10.0f, 10.0f, 100.0f, 50.0f}, kRed);
    list.AddQuad({200.0f, 400.0f, 100.0f, 100.0f}, UvRect{}, purple, texture);
  });
  const Image image = renderer_->ReadScreen();
  EXPECT_LE(Diff(image.At(50, 30), kRed), 2);
  EXPECT_LE(Diff(image.At(220, 450), purple), 2);  // the white texel, tinted
  EXPECT_LE(Diff(image.At(280, 450), kSky), 2);    // the transparent texel
  EXPECT_LE(Diff(image.At(50, 80), kSky), 2);
  EXPECT_EQ(renderer_->LastFrameStats().uiQuads, 2);
  DestroyTexture(texture);
}

TEST_F(RenderGlTest, UiQuadsOfManyTexturesEachShowTheirOwnAndARunOfOneTextureIsOneDraw) {
  MakeWorld();
  // 17 one-texel textures of distinct colours: each quad shows its own. A run of quads of one
  // texture takes one draw; each change of texture starts the next (a draw samples one texture:
  // picking among several per pixel costs software GL every one of them).
  std::vector<TextureId> textures;
  std::vector<glm::vec4> colors;
  for (int i = 0; i < 17; ++i) {
    const glm::vec4 c(static_cast<float>(i) / 16.0f, 1.0f - static_cast<float>(i) / 16.0f,
                      static_cast<float>(i % 3) / 2.0f, 1.0f);
    const std::uint8_t texel[] = {static_cast<std::uint8_t>(std::lround(c.r * 255)),
                                  static_cast<std::uint8_t>(std::lround(c.g * 255)),
                                  static_cast<std::uint8_t>(std::lround(c.b * 255)), 255};
    textures.push_back(CreateTexture(1, 1, texel, TextureFilter::Nearest));
    colors.push_back(c);
  }
  int count = 17;
  bool oneTexture = false;
  painter_ = renderer_->AddOverlayPainter([&](UiDrawList& list, glm::ivec2) {
    for (int i = 0; i < count; ++i) {
      list.AddQuad({10.0f + 30.0f * static_cast<float>(i), 100.0f, 20.0f, 20.0f}, UvRect{},
                   glm::vec4(1.0f), textures[oneTexture ? 0 : static_cast<std::size_t>(i)]);
    }
  });
  const int sceneDraws = [&] {
    count = 0;
    renderer_->RenderFrame();
    return renderer_->LastFrameStats().drawCalls;
  }();
  count = 17;
  const Image image = renderer_->ReadScreen();
  for (int i = 0; i < 17; ++i) {
    EXPECT_LE(Diff(image.At(20 + 30 * i, 110), colors[static_cast<std::size_t>(i)]), 2) << i;
  }
  EXPECT_EQ(renderer_->LastFrameStats().drawCalls, sceneDraws + 17);
  oneTexture = true;
  renderer_->RenderFrame();
  EXPECT_EQ(renderer_->LastFrameStats().drawCalls, sceneDraws + 1);
  for (TextureId t : textures) DestroyTexture(t);
}

TEST_F(RenderGlTest, ManyObjectsOfFewKindsTakeOneDrawPerKind) {
  Camera& camera = MakeWorld();
  camera.GetTransform().SetPosition({0.0f, 10.0f, -20.0f});
  camera.GetTransform().SetRotation(Euler(25.0f, 0.0f, 0.0f));
  const PrimitiveShape shapes[] = {PrimitiveShape::Box, PrimitiveShape::Sphere,
                                   PrimitiveShape::Capsule};
  for (int i = 0; i < 300; ++i) {
    MakeMesh("Thing", shapes[i % 3], {(i % 20) - 10.0f, 0.5f, (i / 20) * 2.0f}, kRed);
  }
  renderer_->RenderFrame();
  const RenderStats& stats = renderer_->LastFrameStats();
  // Sky + three kinds in the camera pass + at most three in the shadow pass.
  EXPECT_LE(stats.drawCalls, 7);
  EXPECT_GT(stats.meshInstances, 300);
}

// Resident memory of this process in bytes.
std::size_t ResidentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long size = 0;
  unsigned long resident = 0;
  const int read = std::fscanf(f, "%lu %lu", &size, &resident);
  std::fclose(f);
  return read == 2 ? resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// An offscreen surface is never presented, so each frame must hand its work to the driver
// and wait for it itself: frames left queued keep every buffer they uploaded. The shadow pass
// hid this (the next frame waits for the shadow map), so the frames here have no shadows.
TEST_F(RenderGlTest, FramesWithoutShadowsKeepMemoryFlat) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine, so resident memory grows";
#endif
  Camera& camera = MakeWorld();
  camera.GetTransform().SetPosition({0.0f, 10.0f, -20.0f});
  camera.GetTransform().SetRotation(Euler(25.0f, 0.0f, 0.0f));
  for (int i = 0; i < 300; ++i) {
    MakeMesh("Thing", i % 2 ? PrimitiveShape::Box : PrimitiveShape::Sphere,
             {(i % 20) - 10.0f, 0.5f, (i / 20) * 2.0f}, kRed);
  }
  Light* light = ActiveScene().FindFirst<Light>();
  ASSERT_NE(light, nullptr);
  light->shadows = false;
  for (int i = 0; i < 10; ++i) renderer_->RunPhase(FramePhase::Render, 0.0f);
  renderer_->WaitForGpu();
  const std::size_t before = ResidentBytes();
  ASSERT_GT(before, 0u);
  // Before the fix, each of these frames kept about 0.9 MB.
  for (int i = 0; i < 40; ++i) renderer_->RunPhase(FramePhase::Render, 0.0f);
  renderer_->WaitForGpu();
  const double grownMb = (static_cast<double>(ResidentBytes()) - before) / (1024.0 * 1024.0);
  EXPECT_LT(grownMb, 4.0);
}

TEST_F(RenderGlTest, ScreenshotWritesThePngOfTheFrame) {
  Camera& camera = MakeWorld();
  MakeMesh("Box", PrimitiveShape::Box, {0.0f, 0.0f, 5.0f}, kRed).sharedMaterial->unlit = true;
  const testing::TempDir dir;
  const std::filesystem::path file = dir.Path() / "shot.png";
  ASSERT_TRUE(renderer_->CaptureScreenshot(file.string()));
  int w = 0;
  int h = 0;
  int channels = 0;
  std::uint8_t* data = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(w, 540);
  EXPECT_EQ(h, 960);
  Image decoded{w, h, std::vector<std::uint8_t>(data, data + w * h * 4)};
  stbi_image_free(data);
  EXPECT_LE(Diff(PixelAt(decoded, camera.WorldToScreen({0.0f, 0.0f, 5.0f})), kRed), 2);
  EXPECT_LE(Diff(decoded.At(5, 950), kSky), 2);
}

TEST_F(RenderGlTest, ASecondRendererOpensAndClosesBesideTheFirst) {
  MakeWorld();
  std::string error;
  RenderOptions options;
  options.hidden = true;
  options.vsync = false;
  options.width = 200;
  options.height = 100;
  {
    auto second = RenderModule::Create(options, error);
    ASSERT_NE(second, nullptr) << error;
    const Image small = second->ReadScreen();
    EXPECT_EQ(small.width, 200);
    EXPECT_LE(Diff(small.At(100, 50), kSky), 2);
  }
  const Image image = renderer_->ReadScreen();
  EXPECT_EQ(image.width, 540);
  EXPECT_LE(Diff(image.At(270, 480), kSky), 2);
}

// The game opens its window on a worker thread while it loads; the thread that draws then takes
// the context over. Its frames must be the ones a window opened in place draws.
TEST_F(RenderGlTest, AWindowOpenedInTheBackgroundDrawsOnTheCallersThreadAsOneOpenedInPlace) {
  MakeWorld();
  MakeMesh("Box", PrimitiveShape::Box, {0.5f, 0.0f, 6.0f}, kRed);
  MakeMesh("Ball", PrimitiveShape::Sphere, {-1.0f, 1.0f, 8.0f}, kRed);
  const Image inPlace = renderer_->ReadScreen();
  RenderOptions options;
  options.hidden = true;
  options.vsync = true;
  auto opening = RenderModule::CreateInBackground(options);
  // Asked for before the window is there, as the game's frame pacing does.
  opening->SetVsync(false);
  // A frame that shows a camera waits for the window rather than going undrawn.
  opening->RunPhase(FramePhase::Render, 0.0f);
  EXPECT_TRUE(opening->SceneShown());
  EXPECT_EQ(opening->State(), RenderModule::WindowState::Open);
  std::string error;
  EXPECT_TRUE(opening->Ready(error)) << error;
  const Image inBackground = opening->ReadScreen();
  ASSERT_EQ(inBackground.width, inPlace.width);
  ASSERT_EQ(inBackground.height, inPlace.height);
  EXPECT_TRUE(inBackground.rgba == inPlace.rgba);
}

// A window that cannot open in the background says why once it is known, and every call after
// that leaves it alone instead of drawing on nothing.
TEST_F(RenderGlTest, AWindowThatCannotOpenInTheBackgroundSaysWhyAndDrawsNothing) {
  MakeWorld();
  RenderOptions options;
  options.hidden = true;
  // No context at all can be this large.
  options.width = 1 << 20;
  options.height = 1 << 20;
  auto opening = RenderModule::CreateInBackground(options);
  std::string error;
  EXPECT_FALSE(opening->Ready(error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(opening->State(), RenderModule::WindowState::Failed);
  opening->RunPhase(FramePhase::Render, 0.0f);
  EXPECT_FALSE(opening->SceneShown());
  EXPECT_EQ(opening->ReadScreen().width, 0);
  EXPECT_EQ(opening->DrawableSize(), glm::ivec2(0));
  EXPECT_FALSE(opening->IsFullscreen());
}

TEST_F(RenderGlTest, ALandscapeWindowKeepsThePortraitPictureBetweenBars) {
  Camera& camera = MakeWorld();
  MeshRenderer& box = MakeMesh("Box", PrimitiveShape::Box, {0.0f, 0.0f, 10.0f}, kRed);
  box.sharedMaterial->unlit = true;
  std::string error;
  RenderOptions options;
  options.hidden = true;
  options.vsync = false;
  options.letterbox = true;
  {
    auto window = RenderModule::Create(options, error);
    ASSERT_NE(window, nullptr) << error;
    SDL_SetWindowSize(window->Window(), 960, 540);
    const Image image = window->ReadScreen();
    if (window->DrawableSize() != glm::ivec2(960, 540)) GTEST_SKIP() << "window not resized";
    // 540 × 960 scaled into 540 rows: 303 columns, centred.
    EXPECT_EQ(image.width, 303);
    EXPECT_EQ(image.height, 540);
    EXPECT_EQ(Screen::Origin(), glm::ivec2((960 - 303) / 2, 0));
    EXPECT_NEAR(camera.Aspect(), 303.0f / 540.0f, 1e-3f);
    const glm::vec3 centre = camera.WorldToScreen({0.0f, 0.0f, 10.0f});
    EXPECT_NEAR(centre.x, 151.5f, 1.0f);
    EXPECT_LE(Diff(PixelAt(image, centre), kRed), 2);
    EXPECT_LE(Diff(image.At(5, 5), kSky), 2);
  }
  // A window that is not letterboxed has its picture at the window's corner again.
  const Image image = renderer_->ReadScreen();
  EXPECT_EQ(Screen::Origin(), glm::ivec2(0));
  EXPECT_EQ(image.width, 540);
}

// A level-like scene with every kind of thing the renderer draws: the sky gradient, fog, the
// sun's shadows from boxes and round meshes (smooth and faceted) on a ground plane, unlit and
// emissive meshes, a see-through one, particles and textured UI quads over it all.
void BuildPictureScene(Scene& scene, std::vector<TextureId>& textures) {
  scene.CreateObject("Settings").AddComponent<RenderSettings>();
  SceneObject& sun = scene.CreateObject("Sun");
  sun.GetTransform().SetRotation(Euler(50.0f, -30.0f, 0.0f));
  sun.AddComponent<Light>();
  SceneObject& cameraObject = scene.CreateObject("Main Camera");
  cameraObject.SetTag("MainCamera");
  cameraObject.GetTransform().SetPosition({0.0f, 2.5f, -6.0f});
  cameraObject.GetTransform().SetRotation(Euler(8.0f, 12.0f, 0.0f));
  cameraObject.AddComponent<Camera>();
  SceneObject& ground = scene.CreateObject("Ground");
  ground.GetTransform().SetPosition({0.0f, 0.0f, 40.0f});
  ground.GetTransform().SetLocalScale({4.0f, 1.0f, 10.0f});
  auto& groundRenderer = ground.AddComponent<MeshRenderer>();
  groundRenderer.mesh = PrimitiveShape::Plane;
  groundRenderer.sharedMaterial = MakeMaterial({0.85f, 0.75f, 0.50f, 1.0f});
  const PrimitiveShape shapes[] = {PrimitiveShape::Box,     PrimitiveShape::Sphere,
                                   PrimitiveShape::Capsule, PrimitiveShape::Cylinder,
                                   PrimitiveShape::Cone,    PrimitiveShape::Sphere};
  for (int i = 0; i < 120; ++i) {
    SceneObject& o = scene.CreateObject("Prop");
    o.GetTransform().SetPosition({static_cast<float>((i * 7) % 17) - 8.0f,
                                  0.6f + static_cast<float>(i % 3),
                                  1.3f * static_cast<float>(i / 4)});
    o.GetTransform().SetRotation(Euler(0.0f, static_cast<float>(i * 37 % 360), 0.0f));
    o.GetTransform().SetLocalScale(glm::vec3(0.8f + 0.1f * static_cast<float>(i % 4)));
    auto& r = o.AddComponent<MeshRenderer>();
    r.mesh = shapes[i % 6];
    r.flatShading = i % 6 == 5 || i % 6 == 4;
    const float alpha = i % 17 == 2 ? 0.5f : 1.0f;
    r.sharedMaterial = MakeMaterial({0.2f + 0.1f * static_cast<float>(i % 7),
                                     0.3f + 0.08f * static_cast<float>(i % 5),
                                     0.25f + 0.12f * static_cast<float>(i % 4), alpha});
    if (i % 23 == 3) r.sharedMaterial->unlit = true;
    if (i % 19 == 7) r.sharedMaterial->SetColor(kEmissionProperty, {0.3f, 0.1f, 0.0f, 1.0f});
  }
  SceneObject& fx = scene.CreateObject("Feathers");
  fx.GetTransform().SetPosition({0.0f, 3.0f, 8.0f});
  auto& particles = fx.AddComponent<ParticleSystem>();
  particles.burstCount = 40;
  particles.lifetime = {1e6f, 1e6f};
  particles.speed = {0.0f, 0.0f};
  particles.radius = 2.0f;
  particles.size = {0.2f, 0.5f};
  particles.Play();
  for (int i = 0; i < 20; ++i) {
    const std::uint8_t texels[] = {static_cast<std::uint8_t>(40 + 10 * i),
                                   200,
                                   90,
                                   255,
                                   255,
                                   255,
                                   255,
                                   128,
                                   0,
                                   0,
                                   0,
                                   255,
                                   30,
                                   60,
                                   static_cast<std::uint8_t>(250 - 10 * i),
                                   255};
    textures.push_back(CreateTexture(2, 2, texels, TextureFilter::Linear));
  }
}

// Whether `got` is the picture of `want`: the same size, at most one pixel in a thousand more
// than 16 levels off in a channel, and on average within half a level (the software GL of
// another processor may round a little differently; a thing missing, moved, or shaded wrongly
// moves far more).
void ExpectSamePicture(const Image& got, const Image& want) {
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  std::size_t far = 0;
  double sum = 0.0;
  for (std::size_t i = 0; i < got.rgba.size(); i += 4) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) {
      const int d =
          std::abs(static_cast<int>(got.rgba[i + c]) - static_cast<int>(want.rgba[i + c]));
      worst = std::max(worst, d);
      sum += d;
    }
    far += worst > 16;
  }
  const std::size_t pixels = got.rgba.size() / 4;
  EXPECT_LE(far, pixels / 1000) << "pixels more than 16 levels off";
  EXPECT_LE(sum / (3.0 * static_cast<double>(pixels)), 0.5) << "mean difference per channel";
}

// The renderer's picture of a fixed scene against the one it drew when the reference was
// recorded (tests/engine/render/data/picture.png): what the renderer does for speed must not
// change what the player sees. DUCKRAIL_RECORD_PICTURE=1 writes the reference again.
TEST_F(RenderGlTest, AFixedSceneLooksAsItsReferencePicture) {
  std::vector<TextureId> textures;
  BuildPictureScene(ActiveScene(), textures);
  painter_ = renderer_->AddOverlayPainter([&](UiDrawList& list, glm::ivec2 size) {
    for (int i = 0; i < 20; ++i) {
      list.AddQuad({20.0f + 25.0f * static_cast<float>(i), static_cast<float>(size.y) - 160.0f,
                    60.0f, 60.0f},
                   UvRect{}, glm::vec4(1.0f, 1.0f, 1.0f, 0.9f),
                   textures[static_cast<std::size_t>(i)]);
    }
    list.AddRect({0.0f, 0.0f, static_cast<float>(size.x), 120.0f}, {0.1f, 0.1f, 0.1f, 0.6f});
  });
  engine.Step(1.0f / 60.0f);
  // Drawn twice: the second frame's shadow map is the one kept from the first.
  renderer_->RenderFrame();
  const Image image = renderer_->ReadScreen();
  const std::filesystem::path reference = "tests/engine/render/data/picture.png";
  if (std::getenv("DUCKRAIL_RECORD_PICTURE")) {
    ASSERT_TRUE(renderer_->CaptureScreenshot(reference.string()));
    GTEST_SKIP() << "recorded " << reference;
  }
  int w = 0;
  int h = 0;
  int channels = 0;
  std::uint8_t* data = stbi_load(reference.string().c_str(), &w, &h, &channels, 4);
  ASSERT_NE(data, nullptr) << reference << ": " << stbi_failure_reason();
  const Image want{w, h,
                   std::vector<std::uint8_t>(data, data + static_cast<std::size_t>(w) * h * 4)};
  stbi_image_free(data);
  ExpectSamePicture(image, want);
  for (TextureId t : textures) DestroyTexture(t);
}

// The shaders are written for both desktop GL and GLES 3.0 (phones): the ES context draws the
// same picture.
TEST(RenderGlesTest, TheGlesContextDrawsTheSamePicture) {
  Engine engine;
  RenderOptions options;
  options.api = GraphicsApi::Gles;
  std::string error;
  static RenderModule* renderer = SharedRenderer(options, error);
  if (!renderer) GTEST_SKIP() << "no GLES context could be made: " << error;
  EXPECT_TRUE(renderer->IsGles());
  Screen::SetSize(540, 960);
  SceneObject& cameraObject = ActiveScene().CreateObject("Camera");
  Camera& camera = cameraObject.AddComponent<Camera>();
  camera.clearFlags = CameraClear::SolidColor;
  camera.backgroundColor = kSky;
  ActiveScene().CreateObject("Sun").AddComponent<Light>();
  SceneObject& box = ActiveScene().CreateObject("Box");
  box.GetTransform().SetPosition({0.0f, 0.0f, 5.0f});
  auto& r = box.AddComponent<MeshRenderer>();
  r.sharedMaterial = MakeMaterial(kRed);
  r.sharedMaterial->unlit = true;
  const Image image = renderer->ReadScreen();
  EXPECT_LE(Diff(image.At(270, 480), kRed), 2);
  EXPECT_LE(Diff(image.At(5, 5), kSky), 2);
}

}  // namespace
}  // namespace duckrail::test
