// GLSL sources of the renderer, written in the subset shared by GLSL 3.30 core and GLSL ES
// 3.00; the renderer puts the version line (and ES precisions) in front.
#pragma once

namespace duckrail::render_detail {

/// The first lines of every shader for desktop GL 3.3 core.
extern const char* const kDesktopPrelude;
/// The first lines of every shader for GLES 3.0.
extern const char* const kEsPrelude;

/// What the mesh and shadow vertex shaders read: the vertex, its copy's number and the batch's
/// block of instances (binding kInstanceBinding), put in front of both after a line that
/// defines INSTANCE_BATCH.
extern const char* const kInstanceBlock;
constexpr unsigned kInstanceBinding = 0;
/// Lit, shadowed, fogged meshes, drawn a batch of copies at a time. Built a second time with
/// kFacetedDefine for meshes faceted in the shader (each pixel takes its triangle's own normal): a
/// per-instance switch inside one program would cost software GL the faceting of every pixel.
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kFacetedDefine;
/// Depth-only meshes seen from the light, drawn in batches as the lit ones.
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
/// The sky gradient where nothing else is.
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
/// Camera-facing particle billboards: four vertices each, numbered so that the two low bits of
/// gl_VertexID are the corner.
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
