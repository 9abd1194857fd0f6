#include "game/postlevel/post_level_check.h"

#include <string>
#include <vector>

#include "engine/content/content.h"
#include "game/content_json.h"

namespace duckrail {

namespace {

const Json* ChildPath000(const Json& node) {
  const Json* c = Child(node, 0);
  c = c ? Child(*c, 0) : nullptr;
  return c ? Child(*c, 0) : nullptr;
}

bool IsSet(const Json* component, const char* field) {
  return component && component->is_object() && component->contains(field) &&
         !(*component)[field].is_null() && (*component)[field] != "";
}

class PostLevelCheck {
 public:
  PostLevelCheck(const ContentTree& tree, const ContentFile& file, std::vector<std::string>& faults)
      : tree_(tree), file_(file), faults_(faults) {}

  void Run() {
    const Json& doc = *file_.doc;
    if (file_.kind == ContentFile::Kind::Template) {
      if (file_.name == "Boss Duck") CheckBoss(doc);
      if (FindComponent(doc, "PostRectangle")) CheckPost(doc, "");
      if (FindComponent(doc, "UIManager")) CheckTapArea(doc);
      if (FindComponent(doc, "FirstPersonController")) CheckHunter(doc);
    }
    if (file_.kind == ContentFile::Kind::Scene && doc.contains("objects") &&
        doc["objects"].is_array()) {
      for (std::size_t i = 0; i < doc["objects"].size(); ++i) {
        Visit(doc["objects"][i], "/objects/" + std::to_string(i));
      }
    }
  }

 private:
  void Fault(const std::string& path, const std::string& what) {
    faults_.push_back(file_.path + ": " + (path.empty() ? "/" : path) + ": " + what);
  }

  void CheckBoss(const Json& root) {
    const Json* animator = FindComponent(root, "Animator");
    if (!HasState(animator, "Death"))
      Fault("/components/Animator", "the boss needs a \"Death\" state");
    if (!HasCollider(root)) Fault("/components", "the boss's root needs the collider the gun hits");
    if (!FindComponent(root, "RigidBody"))
      Fault("/components", "the boss's root needs a rigid body");
    for (const char* type : {"DuckRagdollController", "DeathManager"}) {
      if (!FindComponent(root, type)) Fault("/components", std::string("the boss needs a ") + type);
    }
    const Json* detection = FindComponent(root, "BossDuckCollisionDetection");
    for (const char* field : {"beak", "head", "pelvis"}) {
      if (!IsSet(detection, field)) {
        Fault("/components/BossDuckCollisionDetection",
              std::string("the boss's collision detection needs its ") + field);
      }
    }
    const Json* raycaster = FindComponent(root, "BossRaycaster");
    if (!raycaster || !raycaster->contains("raycastPoints") ||
        !(*raycaster)["raycastPoints"].is_array() || (*raycaster)["raycastPoints"].empty()) {
      Fault("/components/BossRaycaster", "the boss's raycaster needs its ray points");
    }
    if (!IsSet(raycaster, "layerMask")) {
      Fault("/components/BossRaycaster", "the boss's raycaster needs the posts' layers");
    }
    const Json* pelvis = Child(root, 1);
    if (!pelvis || !FindComponent(*pelvis, "RigidBody")) {
      Fault("/children/1", "child 1 is the boss's pelvis, with its rigid body");
    }
    const Json* display = Child(root, 2);
    const Json* bar = display ? ChildPath000(*display) : nullptr;
    if (!bar || !FindComponent(*bar, "Image")) {
      Fault("/children/2", "child 2 is the health display, its bar image three levels below it");
    }
  }

  void CheckPost(const Json& post, const std::string& path) {
    if (!post.contains("tag") || post["tag"] != "Post Cube") {
      Fault(path + "/tag", "a post is tagged \"Post Cube\"");
    }
    const Json* renderer = FindComponent(post, "MeshRenderer");
    if (!renderer || !renderer->contains("enabled") || (*renderer)["enabled"] != false) {
      Fault(path + "/components/MeshRenderer", "a post's renderer is hidden until the throw");
    }
    bool colliderOff = false;
    for (const char* type : {"BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider"}) {
      const Json* c = FindComponent(post, type);
      if (c && c->contains("enabled") && (*c)["enabled"] == false) colliderOff = true;
    }
    if (!colliderOff) Fault(path + "/components", "a post's collider is off until the throw");
    const Json* label = ChildPath000(post);
    if (!label || !FindComponent(*label, "Text")) {
      Fault(path + "/children", "a post's label is the text at child path 0, 0, 0");
    }
    if (!IsSet(FindComponent(post, "PostRectangle"), "indexText")) {
      Fault(path + "/components/PostRectangle", "a post names its label");
    }
  }

  void CheckTapArea(const Json& ui) {
    const Json* tutorials = FindNamed(ui, "Tutorials");
    const Json* tap = tutorials ? Child(*tutorials, 1) : nullptr;
    const Json* area = tap ? FindNamed(*tap, "Tap Area") : nullptr;
    const Json* button = area ? FindComponent(*area, "Button") : nullptr;
    if (!button || button->dump().find("StartTimer") == std::string::npos) {
      Fault("/children", "the tap tutorial holds a \"Tap Area\" whose press starts the timer");
    }
  }

  void CheckHunter(const Json& hunter) {
    const Json* animator = FindComponent(hunter, "Animator");
    for (const char* state : {"Run", "Throw", "Thrown"}) {
      if (!HasState(animator, state)) {
        Fault("/components/Animator", std::string("the hunter needs a \"") + state + "\" state");
      }
    }
    const Json* controller = FindComponent(hunter, "FirstPersonController");
    for (const char* field : {"hand", "hunterHead"}) {
      if (!IsSet(controller, field)) {
        Fault("/components/FirstPersonController", std::string("the hunter needs its ") + field);
      }
    }
  }

  void Visit(const Json& node, const std::string& path) {
    if (!node.is_object()) return;
    if (const Json* gm = FindComponent(node, "GameManager")) {
      for (const char* field :
           {"bossDuckHolder", "worldArrow", "vcPostLevel", "vcPostCamera", "postLevelMainCamera"}) {
        if (!IsSet(gm, field)) {
          Fault(path + "/components/GameManager", std::string("the post-level needs ") + field);
        }
      }
    }
    if (const Json* generator = FindComponent(node, "PostLevelGenerator")) {
      const std::string at = path + "/components/PostLevelGenerator";
      if (FindComponent(node, "MeshRenderer")) {
        Fault(path + "/components", "the post field's root has no renderer of its own");
      }
      const std::size_t pieces =
          node.contains("children") && node["children"].is_array() ? node["children"].size() : 0;
      if (pieces != 3) Fault(path + "/children", "the post field comes with three fixed pieces");
      if (!generator->contains("postPartNumber") || !(*generator)["postPartNumber"].is_number() ||
          (*generator)["postPartNumber"].get<int>() < 1) {
        Fault(at + "/postPartNumber", "the field needs at least one post");
      }
      const Json* tpl =
          generator->contains("postCubeTemplate") && (*generator)["postCubeTemplate"].is_string()
              ? &(*generator)["postCubeTemplate"]
              : nullptr;
      const ContentFile* post = tpl ? tree_.FindTemplate(tpl->get<std::string>()) : nullptr;
      if (!post || !post->doc || !FindComponent(*post->doc, "PostRectangle")) {
        Fault(at + "/postCubeTemplate", "the field names a post template with a PostRectangle");
      }
    }
    if (node.contains("children") && node["children"].is_array()) {
      for (std::size_t i = 0; i < node["children"].size(); ++i) {
        Visit(node["children"][i], path + "/children/" + std::to_string(i));
      }
    }
  }

  const ContentTree& tree_;
  const ContentFile& file_;
  std::vector<std::string>& faults_;
};

}  // namespace

void AddPostLevelCheck() {
  static const bool added = [] {
    AddContentCheck([](const ContentTree& tree, std::vector<std::string>& faults) {
      for (const ContentFile& file : tree.files) {
        if (file.doc) PostLevelCheck(tree, file, faults).Run();
      }
    });
    return true;
  }();
  (void)added;
}

}  // namespace duckrail
