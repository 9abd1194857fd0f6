// The window and its GL context (opened at once or in the background), the shader programs
// and the buffers every frame draws with.

#include "engine/render/gl.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "engine/core/log.h"
#include "engine/media/sdl_library.h"
#include "engine/render/camera.h"
#include "engine/render/particles.h"
#include "engine/render/render_local.h"
#include "engine/render/screen.h"
#include "engine/render/shaders_local.h"

namespace duckrail {

using namespace render_detail;

namespace {

// Returns 0 with `error` filled when compilation fails, and leaves no shader object behind in that
// case. The three texts are joined in order, so the prelude comes first and definitions in `head`
// are visible to `body`.
GLuint Compile(GLenum type, const char* prelude, const char* head, const char* body,
               std::string& error) {
  const GLuint shader = glCreateShader(type);
  const char* sources[] = {prelude, head, body};
  glShaderSource(shader, 3, sources, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // Zeroed so that it is a valid string even if the driver writes nothing; a longer log is cut
    // to fit.
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
            " shader failed to compile: " + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// `vertexHead` goes between the prelude and the vertex shader's own text.
GLuint Link(const char* prelude, const char* vertex, const char* fragment, std::string& error,
            const char* vertexHead = "") {
  // Both stages get the same prelude, but the fragment stage gets an empty head, so what
  // `vertexHead` declares is unknown there. Returns 0 on failure, after deleting whatever was made
  // so far.
  const GLuint vs = Compile(GL_VERTEX_SHADER, prelude, vertexHead, vertex, error);
  if (!vs) return 0;
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, prelude, "", fragment, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Deleting an attached shader just marks it; GL frees it when the program goes, so the program
  // alone needs to be kept.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof(log), nullptr, log);
    error = std::string("shader program failed to link: ") + log;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

}  // namespace

// Unwinds Open in reverse, testing how far it got: GL objects, context, window, then the video
// subsystem. This also serves an Open that failed halfway, since Open itself leaves its window and
// context in place on a late error.
RenderModule::Impl::~Impl() {
  // The opener thread writes these members and may still hold the context, so it must finish
  // before anything here is read.
  if (opener.joinable()) opener.join();
  if (context) {
    // The delete calls below act on the current context, and OpenInBackground leaves it current on
    // no thread, so it is claimed here first.
    Sdl().SDL_GL_MakeCurrent(window, context);
    for (auto& [key, m] : meshes) {
      glDeleteVertexArrays(1, &m.vao);
      glDeleteBuffers(1, &m.vbo);
      glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [id, t] : textures) glDeleteTextures(1, &t.name);
    for (GLuint p : {meshProgram.id, facetedProgram.id, shadowProgram.id, skyProgram.id,
                     particleProgram.id, uiProgram.id}) {
      if (p) glDeleteProgram(p);
    }
    // GL ignores the name 0 in these delete calls, so buffers need no test of their own.
    for (GLuint b : {instanceBuffer, particleBuffer, particleIndices, uiVbo, uiIbo}) {
      glDeleteBuffers(1, &b);
    }
    for (GLuint v : {particleVao, uiVao, emptyVao}) glDeleteVertexArrays(1, &v);
    glDeleteTextures(1, &whiteTexture);
    if (shadowTexture) glDeleteTextures(1, &shadowTexture);
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    if (frameFence) glDeleteSync(frameFence);
    Sdl().SDL_GL_DeleteContext(context);
  }
  if (window) Sdl().SDL_DestroyWindow(window);
  if (videoStarted) Sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A window with a context of this kind; false (the reason added to `failures`) when not.
bool RenderModule::Impl::TryContext(bool es, int major, int minor, Uint32 flags,
                                    std::string& failures) {
  // The attributes must be set before the window is made, because SDL chooses the window's pixel
  // format from them. The reset clears what an earlier attempt asked for.
  Sdl().SDL_GL_ResetAttributes();
  Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                            es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
  Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
  Sdl().SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  Sdl().SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Sdl().SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  Sdl().SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  Sdl().SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  window = Sdl().SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
  if (!window) {
    failures += std::string(" window: ") + Sdl().SDL_GetError() + ";";
    return false;
  }
  context = Sdl().SDL_GL_CreateContext(window);
  // On success `window` and `context` stay set and `gles` records the kind, which MakePrograms
  // later uses to choose the shader prelude.
  if (context) {
    gles = es;
    return true;
  }
  failures += std::string(es ? " GLES 3.0: " : " GL 3.3 core: ") + Sdl().SDL_GetError() + ";";
  // The window was made for this kind of context, so the next attempt needs a new one. Nulling the
  // pointer also keeps the destructor from destroying it twice.
  Sdl().SDL_DestroyWindow(window);
  window = nullptr;
  return false;
}

// Runs either on the opener thread or on the caller's. It reports through `error` and the
// `warnings` list instead of logging, and on failure leaves what it made to the destructor.
bool RenderModule::Impl::Open(std::string& error) {
  if (!LoadSdl(error)) return false;
  // On X11, EGL makes the context sooner than GLX (no search through GLX's visuals, no probing
  // context first) and draws the same frames. SDL picks X11's GL functions as its video
  // starts, so this is said first; SDL_VIDEO_X11_FORCE_EGL=0 in the environment keeps GLX, and
  // GLX is the fallback when EGL gives no context.
  const bool egl =
      Sdl().SDL_SetHintWithPriority(SDL_HINT_VIDEO_X11_FORCE_EGL, "1", SDL_HINT_DEFAULT);
  if (Sdl().SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("SDL video failed to start: ") + Sdl().SDL_GetError();
    return false;
  }
  videoStarted = true;

  struct Attempt {
    bool gles;
    int major;
    int minor;
  };
  std::vector<Attempt> attempts;
  // The order is the preference: an api setting that is neither Gles nor DesktopGl tries 3.3 core
  // first, then GLES 3.0. Under kGlesOnly the desktop entry is left out whatever the setting.
  if (options.api != GraphicsApi::Gles && !render_detail::kGlesOnly) {
    attempts.push_back({false, 3, 3});
  }
  if (options.api != GraphicsApi::DesktopGl) attempts.push_back({true, 3, 0});

  Uint32 flags = SDL_WINDOW_OPENGL;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
  if (render_detail::kDrawAtDevicePixels) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
  // Gathers the reason for each failed attempt across both passes, so the final error shows the
  // whole chain.
  std::string failures;
  const auto tryContexts = [&] {
    for (const Attempt& a : attempts) {
      if (TryContext(a.gles, a.major, a.minor, flags, failures)) return true;
    }
    return false;
  };
  const char* driver = Sdl().SDL_GetCurrentVideoDriver();
  const bool x11 = driver != nullptr && std::strcmp(driver, "x11") == 0;
  // SDL refuses a default-priority hint when the environment already sets it, so `egl` is false
  // then and there is no second pass. Other video drivers don't use this hint, and a retry would
  // change nothing for them.
  if (!tryContexts() && egl && x11) {
    Sdl().SDL_ResetHint(SDL_HINT_VIDEO_X11_FORCE_EGL);
    Sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Stored again because the restart itself can fail, and the destructor must then not quit a
    // subsystem that isn't running.
    videoStarted = Sdl().SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    failures += " (through EGL; then through GLX:)";
    if (videoStarted) tryContexts();
  }
  // Tests the context rather than a return value, so one check covers the first pass, the second
  // pass and a failed restart.
  if (!context) {
    error = "no GL context could be made:" + failures;
    return false;
  }
  Sdl().SDL_GL_MakeCurrent(window, context);
  Sdl().SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
  // The pixels must be exactly size × size × 4 bytes, for example 4096 for a size of 32; otherwise
  // the icon is skipped without an error. The cast makes the product a std::size_t, matching the
  // vector's size.
  if (options.iconSize > 0 &&
      options.iconRgba.size() ==
          static_cast<std::size_t>(options.iconSize) * options.iconSize * 4) {
    // The surface borrows the pixels without copying them, which is why the const is cast away and
    // why iconRgba must stay alive until the surface is freed.
    SDL_Surface* icon = Sdl().SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(options.iconRgba.data()), options.iconSize, options.iconSize, 32,
        options.iconSize * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon) {
      Sdl().SDL_SetWindowIcon(window, icon);
      Sdl().SDL_FreeSurface(icon);
    }
  }
  description = std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))) + " on " +
                reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // Needs the context to be current, as do the string queries above and MakeBuffers below.
  if (!MakePrograms(error)) return false;
  MakeBuffers();
  return true;
}

// Links the programs one by one and stores each id at once, so that when a later one fails the
// destructor still deletes the earlier ones.
bool RenderModule::Impl::MakePrograms(std::string& error) {
  using namespace render_detail;
  const char* prelude = gles ? kEsPrelude : kDesktopPrelude;

  GLuint p = 0;
  // Captures `p` by reference and looks names up in whichever program it holds at the time, so `p`
  // must be assigned before the lookups. A name the program doesn't use gives -1, which GL ignores
  // when the uniform is set.
  const auto u = [&](const char* name) { return glGetUniformLocation(p, name); };
  // As many instances in one draw as a block of uniforms surely holds (GL 3.3 and GLES 3.0
  // promise 16 KB; more is seldom of use).
  GLint maxBlock = 16384;
  glGetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &maxBlock);
  glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &uniformAlignment);
  uniformAlignment = std::max<GLint>(uniformAlignment, static_cast<GLint>(sizeof(float)));
  // Whole instances that fit in one block. If an instance took 20 floats, that is 80 bytes, and
  // 16384 / 80 gives 204, then capped at kMaxInstanceBatch. The lower bound of 1 keeps the
  // shader's array length valid.
  instanceBatch = std::clamp(maxBlock / static_cast<GLint>(kInstanceFloats * sizeof(float)), 1,
                             kMaxInstanceBatch);
  // The batch size is compiled into the shaders, so draws must not pass more instances than this
  // at once.
  const std::string instanceHead =
      "#define INSTANCE_BATCH " + std::to_string(instanceBatch) + "\n" + kInstanceBlock;
  const std::string facetedPrelude = std::string(prelude) + kFacetedDefine;
  // Both programs come from the same shader texts; the faceted one differs by the define added to
  // its prelude, which reaches both stages.
  for (MeshProgram* mesh : {&meshProgram, &facetedProgram}) {
    p = Link(mesh == &meshProgram ? prelude : facetedPrelude.c_str(), kMeshVertex, kMeshFragment,
             error, instanceHead.c_str());
    if (!p) return false;
    mesh->id = p;
    mesh->viewProj = u("uViewProj");
    mesh->lightViewProj = u("uLightViewProj");
    mesh->cameraPos = u("uCameraPos");
    mesh->normalOffset = u("uNormalOffset");
    mesh->lightDir = u("uLightDir");
    mesh->lightColor = u("uLightColor");
    mesh->ambientSky = u("uAmbientSky");
    mesh->ambientGround = u("uAmbientGround");
    mesh->shadowMap = u("uShadowMap");
    mesh->shadowStrength = u("uShadowStrength");
    mesh->shadowBias = u("uShadowBias");
    mesh->shadowExtent = u("uShadowExtent");
    mesh->fogColor = u("uFogColor");
    mesh->fog = u("uFog");
  }

  p = Link(prelude, kShadowVertex, kShadowFragment, error, instanceHead.c_str());
  if (!p) return false;
  shadowProgram.id = p;
  shadowProgram.lightViewProj = u("uLightViewProj");
  for (const GLuint program : {meshProgram.id, facetedProgram.id, shadowProgram.id}) {
    // One shared binding point lets a single bound buffer range feed whichever of the three
    // programs draws.
    glUniformBlockBinding(program, glGetUniformBlockIndex(program, "Instances"), kInstanceBinding);
  }
  GLint blockBytes = 0;
  // Asks the driver for the block's size, padding included. One program is enough to ask, as the
  // three were linked with the same block text.
  glGetActiveUniformBlockiv(shadowProgram.id, glGetUniformBlockIndex(shadowProgram.id, "Instances"),
                            GL_UNIFORM_BLOCK_DATA_SIZE, &blockBytes);
  instanceBlockBytes = blockBytes;

  p = Link(prelude, kSkyVertex, kSkyFragment, error);
  if (!p) return false;
  skyProgram.id = p;
  skyProgram.invViewProj = u("uInvViewProj");
  skyProgram.top = u("uSkyTop");
  skyProgram.horizon = u("uSkyHorizon");
  skyProgram.bottom = u("uSkyBottom");

  p = Link(prelude, kParticleVertex, kParticleFragment, error);
  if (!p) return false;
  particleProgram.id = p;
  particleProgram.viewProj = u("uViewProj");
  particleProgram.right = u("uRight");
  particleProgram.up = u("uUp");
  particleProgram.cameraPos = u("uCameraPos");
  particleProgram.fogColor = u("uFogColor");
  particleProgram.fog = u("uFog");

  p = Link(prelude, kUiVertex, UiFragment(), error);
  if (!p) return false;
  uiProgram.id = p;
  uiProgram.screen = u("uScreen");
  // glUniform1i acts on the program in use. The values stay with the program, so the mapping of
  // uTex0 to unit 0, uTex1 to unit 1 and so on is set just once.
  glUseProgram(p);
  for (int i = 0; i < kUiTextureSlots; ++i) {
    const std::string name = "uTex" + std::to_string(i);
    glUniform1i(glGetUniformLocation(p, name.c_str()), i);
  }
  glUseProgram(0);
  return true;
}

void RenderModule::Impl::MakeBuffers() {
  glGenBuffers(1, &instanceBuffer);
  glGenBuffers(1, &particleBuffer);
  glGenBuffers(1, &particleIndices);
  glGenVertexArrays(1, &particleVao);
  glBindVertexArray(particleVao);
  glBindBuffer(GL_ARRAY_BUFFER, particleBuffer);
  // The vertex array remembers its index buffer and attribute sources, so binding the array later
  // brings both back.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, particleIndices);
  // Three attributes of four floats each, at byte offsets 0, 16 and 32, so a particle vertex takes
  // at least 12 floats. The layout has to match what is written into particleBuffer.
  for (int i = 0; i < 3; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(
        i, 4, GL_FLOAT, GL_FALSE, kParticleFloats * sizeof(float),
        reinterpret_cast<void*>(static_cast<std::uintptr_t>(i * 4 * sizeof(float))));
  }

  glGenVertexArrays(1, &uiVao);
  glGenBuffers(1, &uiVbo);
  glGenBuffers(1, &uiIbo);
  glBindVertexArray(uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
  const GLsizei stride = kUiFloats * sizeof(float);
  // Floats per attribute, in vertex order. The running offset gives 0, 8, 16 and 32 bytes, 9
  // floats in total; changing this list means changing kUiFloats and the shader inputs with it.
  const int sizes[4] = {2, 2, 4, 1};
  std::uintptr_t offset = 0;
  for (int i = 0; i < 4; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
    offset += sizes[i] * sizeof(float);
  }

  // Has no attributes: a core profile needs some vertex array bound even for a draw that reads no
  // vertex data.
  glGenVertexArrays(1, &emptyVao);
  glBindVertexArray(0);

  const std::uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &whiteTexture);
  glBindTexture(GL_TEXTURE_2D, whiteTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  // The default minifying filter expects mipmaps, and without them the texture would be
  // incomplete; nearest needs just the one level.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  // A size of zero or less turns shadows off, and no shadow texture or framebuffer is made.
  shadowSize = std::max(0, options.shadowMapSize);
  if (shadowSize > 0) {
    glGenTextures(1, &shadowTexture);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize, shadowSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Sampling compares instead of returning depth: the result is 1 where the reference is less
    // than or equal to the stored depth, and 0 otherwise. With linear filtering the driver may
    // blend neighbouring results, softening the edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
    const GLenum none = GL_NONE;
    // The framebuffer has depth alone. Without turning off colour drawing and reading, GL 3.3 may
    // report it incomplete, so this comes before the status check.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      // Kept as text because this may run on the opener thread; Join logs it later. The texture
      // and framebuffer stay until the destructor deletes them.
      warnings.emplace_back("renderer: the shadow map framebuffer is incomplete; shadows are off");
      shadowSize = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

// Starts Open on its own thread and returns at once. Until Join has run, the results belong to
// that thread, and `opened` is the one member meant to be polled meanwhile.
void RenderModule::Impl::OpenInBackground() {
  opened = false;
  joined = false;
  const auto open = [this] {
    openOk = Open(openError);
    // The context goes to whichever thread draws; it can be current on one thread only.
    if (context) Sdl().SDL_GL_MakeCurrent(window, nullptr);
    // Stored last, with release order, so a thread that sees it true through an acquire load also
    // sees the results written before it.
    opened.store(true, std::memory_order_release);
  };
  try {
    opener = std::thread(open);
  } catch (const std::system_error&) {
    open();  // no thread to be had: opened in place, only later
  }
}

// Must be called on the thread that will draw, since it makes the context current there. The first
// call waits for the opener and logs the outcome; later calls just return the stored result.
bool RenderModule::Impl::Join() {
  if (joined) return openOk;
  if (opener.joinable()) opener.join();
  joined = true;
  // Logged before the result is tested, so warnings come out even when opening failed.
  for (const std::string& line : warnings) Log::Warning(line);
  warnings.clear();
  if (!openOk) {
    Log::Error("renderer: {}", openError);
    return false;
  }
  Sdl().SDL_GL_MakeCurrent(window, context);
  // A value of zero or more replaces the interval Open set from options.vsync; a negative one
  // means no other was asked for.
  if (wantedSwapInterval >= 0) Sdl().SDL_GL_SetSwapInterval(wantedSwapInterval);
  Log::Info("renderer: {}", description);
  return true;
}

// False tells the caller to skip this frame, either because the window is still opening and no
// camera exists, or because opening failed. Once joined, it costs no more than a flag test.
bool RenderModule::Impl::ReadyToDraw() {
  if (joined) return openOk;
  if (!opened.load(std::memory_order_acquire)) {
    // Frames with nothing to show (no camera yet) go undrawn while the window opens. A frame
    // that shows a scene waits for it, having made its overlay's text rasters meanwhile (they
    // need no GL), so that drawing it later finds them made.
    if (Camera::AllInDrawOrder().empty()) return false;
    PaintOverlay(Screen::Size());
  }
  return Join();
}

}  // namespace duckrail
