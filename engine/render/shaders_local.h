// GLSL sources of the renderer, written in the subset shared by GLSL 3.30 core and GLSL ES
// 3.00; the renderer puts the version line (and ES precisions) in front.
#pragma once

namespace duckrail::render_detail {

/// The first lines of every shader for desktop GL 3.3 core.
extern const char* const kDesktopPrelude;
/// The first lines of every shader for GLES 3.0.
extern const char* const kEsPrelude;

/// Lit, shadowed, fogged instanced meshes. Built a second time with kFacetedDefine for meshes
/// faceted in the shader (each pixel takes its triangle's own normal): a per-instance switch
/// inside one program would cost software GL the faceting of every pixel.
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kFacetedDefine;
/// Depth-only instanced meshes seen from the light.
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
/// The sky gradient where nothing else is.
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
/// Camera-facing particle billboards.
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
/// Screen-space UI quads, each sampling one of kUiTextureSlots textures (uTex0...). One: a
/// draw per run of quads of one texture. A shader that picks among several per quad (up to 16,
/// what GL 3.3 and GLES 3.0 both guarantee) saves draws, but software GL runs every branch of
/// the pick for every pixel: sixteen samples where one would do, a fifth of a HUD frame.
constexpr int kUiTextureSlots = 1;
extern const char* const kUiVertex;
const char* UiFragment();

}  // namespace duckrail::render_detail
