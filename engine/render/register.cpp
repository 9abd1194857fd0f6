/*
 * Ties the render components to content files: component and field names are bound to C++ members,
 * and enum values to the strings that stand for them. A material value, whether it comes from a
 * renderer's "material" field or from the palette file, goes through one codec, which accepts
 * null, a palette name, a colour or an object. The palette loader feeds that codec each file entry
 * and defines the result by name, and the codec later looks names up there, so the palette has to
 * be loaded before content that names its materials is read.
 */
#include "engine/render/register.h"

#include <filesystem>
#include <fstream>

#include "engine/content/component_types.h"
#include "engine/content/content.h"
#include "engine/render/camera.h"
#include "engine/render/lighting.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/render_fields.h"
#include "engine/render/virtual_camera.h"

namespace duckrail {

// Each entry pairs the text for a value with its enumerator. The strings are part of the content
// format, so renaming one breaks files that use the old spelling, while an enumerator can be
// renamed freely as long as its string stays.
DUCKRAIL_ENUM_NAMES(PrimitiveShape, {{"Box", PrimitiveShape::Box},
                                     {"Sphere", PrimitiveShape::Sphere},
                                     {"Capsule", PrimitiveShape::Capsule},
                                     {"Cylinder", PrimitiveShape::Cylinder},
                                     {"Cone", PrimitiveShape::Cone},
                                     {"Plane", PrimitiveShape::Plane},
                                     {"Quad", PrimitiveShape::Quad}})
DUCKRAIL_ENUM_NAMES(CameraClear, {{"Skybox", CameraClear::Skybox},
                                  {"SolidColor", CameraClear::SolidColor},
                                  {"Depth", CameraClear::Depth},
                                  {"Nothing", CameraClear::Nothing}})
DUCKRAIL_ENUM_NAMES(ParticleShape, {{"Point", ParticleShape::Point},
                                    {"Sphere", ParticleShape::Sphere},
                                    {"Hemisphere", ParticleShape::Hemisphere},
                                    {"Cone", ParticleShape::Cone},
                                    {"Circle", ParticleShape::Circle}})
DUCKRAIL_ENUM_NAMES(ParticleLook, {{"Square", ParticleLook::Square}, {"Disc", ParticleLook::Disc}})
DUCKRAIL_ENUM_NAMES(ParticleSpace,
                    {{"World", ParticleSpace::World}, {"Local", ParticleSpace::Local}})

namespace {

// A new material from an object {"color", "emission", "unlit"}.
bool ReadMaterialObject(const Json& json, Material& material, FieldContext& ctx) {
  // Carries the result across all keys: each read runs before the "&& ok", so a fault in one key
  // doesn't keep later keys from being checked, and a later success can't turn the result back to
  // true.
  bool ok = true;
  for (const auto& [key, value] : json.items()) {
    if (key == "color") {
      // White stands in until the read fills it. A key left out of the object never reaches
      // SetColor, so the material then keeps its own default.
      glm::vec4 c(1.0f);
      ok = ctx.ReadAt(value, c, key) && ok;
      material.SetColor(kColorProperty, c);
    } else if (key == "emission") {
      glm::vec4 c(0.0f);
      ok = ctx.ReadAt(value, c, key) && ok;
      material.SetColor(kEmissionProperty, c);
    } else if (key == "unlit") {
      ok = ctx.ReadAt(value, material.unlit, key) && ok;
    } else {
      // The segment puts the key into ctx for the rest of this branch, so it has to be made before
      // Fail is called.
      FieldContext::Segment segment(ctx, key);
      ok = ctx.Fail("unknown material key (expected \"color\", \"emission\" or \"unlit\")");
    }
  }
  return ok;
}

}  // namespace

// Picks the form by JSON type. `out` is assigned just on the paths that return true, so a value
// that fails to read leaves the caller's material as it was.
bool FieldCodec<std::shared_ptr<Material>>::Read(const Json& json, std::shared_ptr<Material>& out,
                                                 FieldContext& ctx) {
  // Null is a valid value, not a fault: it clears the material, and callers that need one must
  // test the pointer themselves.
  if (json.is_null()) {
    out = nullptr;
    return true;
  }
  // A leading "#" is what separates colours from names: "#ffd23f" falls through to the colour
  // branch below, while "Duck Yellow" is looked up in the palette. A palette name that starts with
  // "#" could therefore never be reached from here.
  if (json.is_string() && !json.get_ref<const std::string&>().starts_with("#")) {
    const std::string& name = json.get_ref<const std::string&>();
    auto named = Materials::Find(name);
    if (!named) return ctx.Fail("unknown material \"" + name + "\"");
    out = std::move(named);
    return true;
  }
  if (json.is_string() || json.is_array()) {
    glm::vec4 color(1.0f);
    // The colour codec is handed the same ctx and reports its own fault, so nothing is added here.
    if (!FieldCodec<glm::vec4>::Read(json, color, ctx)) return false;
    out = MakeMaterial(color);
    return true;
  }
  if (json.is_object()) {
    // The object is read into a new material that is handed over once every key has passed; a
    // half-read one is dropped.
    auto material = std::make_shared<Material>();
    if (!ReadMaterialObject(json, *material, ctx)) return false;
    out = std::move(material);
    return true;
  }
  return ctx.Fail("expected a colour, a material name or a material object");
}

void RegisterRenderTypes() {
  // The key "material" binds to sharedMaterial, whose pointer type selects the codec above. The
  // range for "segments" has to include 0, since that asks for the default count.
  ComponentType<MeshRenderer>("MeshRenderer")
      .Field("mesh", &MeshRenderer::mesh)
      .Field("flatShading", &MeshRenderer::flatShading)
      .Field("segments", &MeshRenderer::segments, Range(0, 256))
      .Field("castShadows", &MeshRenderer::castShadows)
      .Field("material", &MeshRenderer::sharedMaterial);

  ComponentType<Camera>("Camera")
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("orthographic", &Camera::orthographic)
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("clearFlags", &Camera::clearFlags)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("depth", &Camera::depth)
      .Field("cullingMask", &Camera::cullingMask)
      .Field("viewportRect", &Camera::viewportRect)
      .Field("nearHideDistance", &Camera::nearHideDistance);

  ComponentType<VirtualCamera>("VirtualCamera")
      .Field("priority", &VirtualCamera::priority)
      .Field("fieldOfView", &VirtualCamera::fieldOfView);

  ComponentType<VirtualCameraDriver>("VirtualCameraDriver")
      .Field("blendTime", &VirtualCameraDriver::blendTime);

  ComponentType<Light>("Light")
      .Field("color", &Light::color)
      .Field("intensity", &Light::intensity)
      .Field("shadows", &Light::shadows)
      .Field("shadowStrength", &Light::shadowStrength);

  ComponentType<RenderSettings>("RenderSettings")
      .Field("skyTopColor", &RenderSettings::skyTopColor)
      .Field("skyHorizonColor", &RenderSettings::skyHorizonColor)
      .Field("skyBottomColor", &RenderSettings::skyBottomColor)
      .Field("ambientSkyColor", &RenderSettings::ambientSkyColor)
      .Field("ambientGroundColor", &RenderSettings::ambientGroundColor)
      .Field("fog", &RenderSettings::fog)
      .Field("fogColor", &RenderSettings::fogColor)
      .Field("fogStart", &RenderSettings::fogStart)
      .Field("fogEnd", &RenderSettings::fogEnd)
      .Field("shadowDistance", &RenderSettings::shadowDistance);

  // The ranges start at 0 because 0 has a meaning: an emissionRate of 0 leaves bursts alone, and a
  // burstCount of 0 leaves rate emission alone. The registered methods take no arguments, unlike
  // Emit and Simulate, which aren't exposed.
  ComponentType<ParticleSystem>("ParticleSystem")
      .Field("playOnAwake", &ParticleSystem::playOnAwake)
      .Field("burstCount", &ParticleSystem::burstCount, Range(0, 10000))
      .Field("emissionRate", &ParticleSystem::emissionRate, Range(0, 10000))
      .Field("duration", &ParticleSystem::duration)
      .Field("looping", &ParticleSystem::looping)
      .Field("lifetime", &ParticleSystem::lifetime)
      .Field("speed", &ParticleSystem::speed)
      .Field("size", &ParticleSystem::size)
      .Field("rotation", &ParticleSystem::rotation)
      .Field("angularVelocity", &ParticleSystem::angularVelocity)
      .Field("sizeOverLife", &ParticleSystem::sizeOverLife)
      .Field("startColors", &ParticleSystem::startColors)
      .Field("colorOverLife", &ParticleSystem::colorOverLife)
      .Field("gravity", &ParticleSystem::gravity)
      .Field("drag", &ParticleSystem::drag)
      .Field("shape", &ParticleSystem::shape)
      .Field("radius", &ParticleSystem::radius)
      .Field("angle", &ParticleSystem::angle)
      .Field("look", &ParticleSystem::look)
      .Field("simulationSpace", &ParticleSystem::simulationSpace)
      .Field("maxParticles", &ParticleSystem::maxParticles, Range(0, 10000))
      .Field("seed", &ParticleSystem::seed)
      .Method("Play", &ParticleSystem::Play)
      .Method("Stop", &ParticleSystem::Stop)
      .Method("Clear", &ParticleSystem::Clear);
}

// Faults are collected rather than ending the load at the first: a bad entry adds its line and is
// skipped, and the remaining entries are still defined.
std::vector<std::string> LoadMaterialLibrary(const std::string& contentDir) {
  std::vector<std::string> faults;
  const std::filesystem::path path = std::filesystem::path(contentDir) / "settings/materials.json";
  std::error_code error;
  // With an error code passed in, this check doesn't throw; a path that can't be examined counts
  // as absent and yields an empty fault list.
  if (!std::filesystem::exists(path, error)) return faults;
  const std::shared_ptr<const Json> parsed = ReadContentJson(path, path.string(), faults);
  if (!parsed) return faults;
  const Json& doc = *parsed;
  if (!doc.is_object()) {
    faults.push_back(path.string() + ": expected a JSON object of named materials");
    return faults;
  }
  // A small context that only reports faults: material values hold no references.
  class Context final : public FieldContext {
   public:
    // Starts at an empty JSON path, so positions in fault lines are counted from the root of the
    // materials file. The fault list is the one returned to the caller and must outlive the
    // context.
    Context(const std::string& file, std::vector<std::string>* faults) {
      Reset(file, JsonPath(), faults);
    }
    bool Checking() const override { return false; }
    bool ResolveRef(const Json&, RefKind, ComponentTest, std::type_index, Object*&) override {
      return Fail("references are not allowed here");
    }
    bool TemplateExists(std::string_view) override { return false; }
  } ctx(path.string(), &faults);
  for (const auto& [name, value] : doc.items()) {
    FieldContext::Segment segment(ctx, name);
    // The codec would take such a string as a palette lookup, and its result would depend on which
    // entries had already been defined. Refusing it keeps the entries independent of their order.
    if (value.is_string() && !value.get_ref<const std::string&>().starts_with("#")) {
      ctx.Fail("a palette material gives its colour, not another material's name");
      continue;
    }
    std::shared_ptr<Material> material;
    // A null entry reads successfully but gives no material, so the pointer is tested as well
    // before it is dereferenced; such an entry defines nothing and adds no fault.
    if (FieldCodec<std::shared_ptr<Material>>::Read(value, material, ctx) && material) {
      Materials::Define(name, *material);
    }
  }
  return faults;
}

}  // namespace duckrail
