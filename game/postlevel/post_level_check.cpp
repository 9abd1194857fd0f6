/*
 * Checks that the content holds what the post-level relies on: the boss template, the posts, the
 * tap tutorial, the hunter, the game manager and the post field. One registered function walks the
 * nodes of each content file and passes them to Visit, which picks the checks by the components a
 * node carries. The checks change no content; they append a line to the shared fault list and
 * carry on, so one run can report several faults.
 */
#include "game/postlevel/post_level_check.h"

#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/content/content.h"
#include "engine/ui/selectable.h"
#include "game/postlevel/post_level_field.h"

namespace duckrail {

namespace {

// Follows the first child three times. A gap on the way gives an empty node, so callers need only
// test the result.
ContentNode ChildPath000(const ContentNode& node) {
  ContentNode c = node.Child(0);
  c = c ? c.Child(0) : ContentNode();
  return c ? c.Child(0) : ContentNode();
}

// Reads the component into a real Animator to ask for the state. A missing component or a failed
// read counts as a missing state.
bool HasState(const ContentComponent& animator, const std::string& state) {
  const std::unique_ptr<Animator> read = animator ? animator.Read<Animator>() : nullptr;
  return read && read->HasState(state);
}

/// True when a reference field of the component names an object.
bool IsSet(const ContentComponent& component, const char* field) {
  return component && component.Target(field);
}

// Keeps references to the tree and the fault list, so it must not outlive the check run that made
// it.
class PostLevelCheck {
 public:
  PostLevelCheck(const ContentTree& tree, std::vector<std::string>& faults)
      : tree_(tree), faults_(faults) {}

  void Visit(const ContentNode& node, const ContentFile& file) {
    // Only the root of the template itself is taken, so nodes below it do not run the boss check.
    if (file.kind == ContentFile::Kind::Template && file.name == "Boss Duck" && node == file.root) {
      CheckBoss(node);
    }
    if (node.Has("PostRectangle")) CheckPost(node);
    if (node.Has("UIManager")) CheckTapArea(node);
    if (node.Has("FirstPersonController")) CheckHunter(node);
    if (const ContentComponent gm = node.Component("GameManager")) CheckGameManager(gm);
    if (const ContentComponent generator = node.Component("PostLevelGenerator")) {
      CheckField(node, generator);
    }
  }

 private:
  void Fault(const std::string& where, const std::string& what) {
    faults_.push_back(where + ": " + what);
  }

  void CheckBoss(const ContentNode& root) {
    const ContentComponent animator = root.Component("Animator");
    if (!HasState(animator, "Death")) {
      // Where a component is missing there is no place of its own to report, so the fault points
      // at the node's component list instead. The checks below do the same.
      Fault(animator ? animator.Where() : root.Where("/components"),
            "the boss needs a \"Death\" state");
    }
    if (!root.Has("Collider")) {
      Fault(root.Where("/components"), "the boss's root needs the collider the gun hits");
    }
    if (!root.Has("RigidBody"))
      Fault(root.Where("/components"), "the boss's root needs a rigid body");
    // Both types are tested, so a boss that lacks both gets two faults.
    for (const char* type : {"DuckRagdollController", "DeathManager"}) {
      if (!root.Has(type))
        Fault(root.Where("/components"), std::string("the boss needs a ") + type);
    }
    const ContentComponent detection = root.Component("BossDuckCollisionDetection");
    for (const char* field : {"beak", "head", "pelvis"}) {
      // IsSet is also false when the component itself is missing, so that case reports all three
      // fields.
      if (!IsSet(detection, field)) {
        Fault(detection ? detection.Where(field) : root.Where("/components"),
              std::string("the boss's collision detection needs its ") + field);
      }
    }
    const ContentComponent raycaster = root.Component("BossRaycaster");
    const std::unique_ptr<BossRaycaster> rays =
        raycaster ? raycaster.Read<BossRaycaster>() : nullptr;
    const std::string at = raycaster ? raycaster.Where() : root.Where("/components");
    // A missing or unreadable raycaster fails both this test and the next, giving two faults at
    // the same place.
    if (!rays || rays->raycastPoints.empty())
      Fault(at, "the boss's raycaster needs its ray points");
    // Only an empty mask is a fault; which layers a filled one names is not compared.
    if (!rays || rays->layerMask == LayerMask::None()) {
      Fault(at, "the boss's raycaster needs the posts' layers");
    }
    // Children count from 0, so this is the second child. Its place in the order matters, not its
    // name, and reordering the boss's children breaks the check.
    const ContentNode pelvis = root.Child(1);
    if (!pelvis || !pelvis.Has("RigidBody")) {
      Fault(pelvis ? pelvis.Where() : root.Where("/children"),
            "child 1 is the boss's pelvis, with its rigid body");
    }
    const ContentNode display = root.Child(2);
    // The full path from the boss's root is 2, 0, 0, 0.
    const ContentNode bar = display ? ChildPath000(display) : ContentNode();
    if (!bar || !bar.Has("Image")) {
      Fault(display ? display.Where() : root.Where("/children"),
            "child 2 is the health display, its bar image three levels below it");
    }
  }

  void CheckPost(const ContentNode& post) {
    if (post.Tag() != "Post Cube") Fault(post.Where("/tag"), "a post is tagged \"Post Cube\"");
    const ContentComponent renderer = post.Component("MeshRenderer");
    // The renderer must exist and be disabled: a missing one is as much a fault as a visible one.
    if (!renderer || renderer.Enabled()) {
      Fault(renderer ? renderer.Where() : post.Where("/components/MeshRenderer"),
            "a post's renderer is hidden until the throw");
    }
    const ContentComponent collider = post.Component("Collider");
    if (!collider || collider.Enabled()) {
      Fault(collider ? collider.Where() : post.Where("/components"),
            "a post's collider is off until the throw");
    }
    const ContentNode label = ChildPath000(post);
    if (!label || !label.Has("Text")) {
      Fault(post.Where("/children"), "a post's label is the text at child path 0, 0, 0");
    }
    // Visit calls this only for nodes with a PostRectangle, so the component is there to give the
    // fault its place.
    const ContentComponent rectangle = post.Component("PostRectangle");
    if (!IsSet(rectangle, "indexText"))
      Fault(rectangle.Where("indexText"), "a post names its label");
  }

  void CheckTapArea(const ContentNode& ui) {
    const ContentNode tutorials = ui.FindNamed("Tutorials");
    // The tap tutorial is found by position, as the second child of "Tutorials", but the area
    // inside it by name. A break anywhere along this chain leaves the button unread and ends in
    // the single fault below.
    const ContentNode tap = tutorials ? tutorials.Child(1) : ContentNode();
    const ContentNode area = tap ? tap.FindNamed("Tap Area") : ContentNode();
    const ContentComponent button = area ? area.Component("Button") : ContentComponent();
    const std::unique_ptr<Button> read = button ? button.Read<Button>() : nullptr;
    bool starts = false;
    if (read) {
      // Press, release and click bindings are all accepted, and one that calls StartTimer is
      // enough.
      for (const auto* bindings : {&read->onPress, &read->onRelease, &read->onClick}) {
        for (const UiBinding& binding : *bindings)
          starts = starts || binding.method == "StartTimer";
      }
    }
    if (!starts) {
      Fault(ui.Where("/children"),
            "the tap tutorial holds a \"Tap Area\" whose press starts the timer");
    }
  }

  void CheckHunter(const ContentNode& hunter) {
    const ContentComponent animator = hunter.Component("Animator");
    for (const char* state : {"Run", "Throw", "Thrown"}) {
      // Each missing state is reported by itself; without an Animator all three are.
      if (!HasState(animator, state)) {
        Fault(animator ? animator.Where() : hunter.Where("/components/Animator"),
              std::string("the hunter needs a \"") + state + "\" state");
      }
    }
    const ContentComponent controller = hunter.Component("FirstPersonController");
    for (const char* field : {"hand", "hunterHead"}) {
      if (!IsSet(controller, field)) {
        Fault(controller.Where(field), std::string("the hunter needs its ") + field);
      }
    }
  }

  void CheckGameManager(const ContentComponent& gm) {
    // These strings are looked up as field names on the GameManager component, so a renamed field
    // must be renamed here too.
    for (const char* field :
         {"bossDuckHolder", "worldArrow", "vcPostLevel", "vcPostCamera", "postLevelMainCamera"}) {
      if (!IsSet(gm, field)) Fault(gm.Where(field), std::string("the post-level needs ") + field);
    }
  }

  void CheckField(const ContentNode& node, const ContentComponent& generator) {
    if (node.Has("MeshRenderer")) {
      Fault(node.Where("/components"), "the post field's root has no renderer of its own");
    }
    // The count is exact: a fourth child is a fault just as a missing one is.
    if (node.ChildCount() != 3) {
      Fault(node.Where("/children"), "the post field comes with three fixed pieces");
    }
    const std::unique_ptr<PostLevelGenerator> read = generator.Read<PostLevelGenerator>();
    // The null test comes first, so an unreadable generator is reported here and not dereferenced.
    if (!read || read->postPartNumber < 1) {
      Fault(generator.Where("postPartNumber"), "the field needs at least one post");
    }
    // The posts are spawned from the template: a variant of another template counts with every
    // component its placement brings.
    const ContentNode post = read && read->postCubeTemplate.IsSet()
                                 ? tree_.TemplateRoot(read->postCubeTemplate.name)
                                 : ContentNode();
    // An unset reference and a name that yields no template root both end as an empty node, so
    // they share this fault with a template that lacks the component.
    if (!post || !post.Has("PostRectangle")) {
      Fault(generator.Where("postCubeTemplate"),
            "the field names a post template with a PostRectangle");
    }
  }

  const ContentTree& tree_;
  std::vector<std::string>& faults_;
};

}  // namespace

void AddPostLevelCheck() {
  // A static local is initialised once, so further calls of AddPostLevelCheck do not add the check
  // again and faults are not listed twice.
  static const bool added = [] {
    AddContentCheck([](const ContentTree& tree, std::vector<std::string>& faults) {
      // A new checker is made for each run, tied to the tree and fault list of that run.
      PostLevelCheck check(tree, faults);
      for (const ContentFile& file : tree.files) {
        // Files without a root node are skipped. The file goes along with each node because the
        // boss check needs its kind, name and root.
        if (file.root) file.root.Walk([&](const ContentNode& node) { check.Visit(node, file); });
      }
    });
    return true;
  }();
  (void)added;
}

}  // namespace duckrail
