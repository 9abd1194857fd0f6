// The physics layer against raw Bullet, side by side in one run.
//
// The scene of a busy level moment: 40 ducks carried along their paths (ragdolls held
// kinematic), 150 shot ducks lying settled on the ground, 10 falling, and the gun's sphere
// casts. The same scene is built twice: once through the engine (template, components,
// PhysicsWorld) and once straight on Bullet, with the same shapes, masses, joints and world
// settings, stepped the way a hand-written Bullet game would step it. The difference is what
// our layer costs: transform syncs, write-backs, contact collection and layer filtering.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/content/templates.h"
#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/physics/colliders.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/register.h"
#include "engine/physics/rigid_body.h"

namespace duckrail {
namespace {

constexpr int kPathDucks = 40;
constexpr int kSettled = 150;
constexpr int kFalling = 10;
constexpr int kCasts = 10;
// RawScene::kDuckGroup spells this layer out as the bit 1 << 8, so the two numbers change
// together.
constexpr int kDuckLayer = 8;
constexpr float kStep = 0.02f;
// Free fall covers about 0.5 * 9.81 * 2² = 19.6 units in this time. From the height of 30 a duck
// is then still some 10 units up, so a relaunch after 100 steps catches it in the air, not in
// contact with the ground.
constexpr int kRelaunchEvery = 100;  // steps between lifting the falling ducks (2 s: 20 units down)
constexpr int kSettleSteps = 1000;   // 20 seconds for the shot ducks to come to rest
constexpr float kCastRadius = 0.3f;
// Both single-cast benchmarks set their scene to this time, so the path ducks stand in the same
// places for both.
constexpr float kCastTime = 100.0f;  // the moment of the single-cast measurements
const glm::vec3 kGunPoint(0.0f, 1.5f, 0.0f);

// ---- the scene, as poses ---------------------------------------------------------------------

/// Where path duck `i` is at time `t`: a circle of 15 units around the gun, 5 units up.
void PathPose(int i, float t, glm::vec3& position, glm::quat& rotation) {
  // Angle in radians: an even share of the circle by index, plus 0.2 rad per second. At radius 15
  // that is 3 units per second, or 0.06 units per step. Duck 10 at t = 0 has a = π/2 and stands at
  // (15, 4.5, 0).
  const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / kPathDucks + 0.2f * t;
  // The height swings three times per lap, between 4.5 and 5.5.
  position = glm::vec3(15.0f * std::sin(a), 5.0f + 0.5f * std::sin(3.0f * a), 15.0f * std::cos(a));
  // The extra quarter turn points the duck's +Z along the circle, in its direction of travel,
  // instead of outwards.
  rotation = AngleAxis(glm::degrees(a) + 90.0f, kUp);
}
// A grid of 15 columns, 4 units apart, filled row by row: duck 17 is in column 2, row 1, at (-22,
// 0.6, 29). The 150 settled ducks fill ten rows, z = 25 to 61. They start just above the ground,
// whose top is at y = 0.
glm::vec3 SettledStart(int i) {
  return glm::vec3(-30.0f + 4.0f * static_cast<float>(i % 15), 0.6f,
                   25.0f + 4.0f * static_cast<float>(i / 15));
}
// A row at z = 20, outside the path circle of radius 15 and in front of the first settled row at z
// = 25, so a falling duck has clear space below its starting point.
glm::vec3 FallingStart(int i) {
  return glm::vec3(-20.0f + 4.0f * static_cast<float>(i), 30.0f, 20.0f);
}
// 37 shares no factor with 360, so headings repeat only after 360 ducks and the 150 settled ones
// all lie differently, yet the same way in both scenes.
glm::quat SettledTurn(int i) {
  return AngleAxis(37.0f * static_cast<float>(i), kUp);
}
/// Where the gun aims: ducks 0, 4, 8... with a slight lead so that some casts miss.
glm::vec3 AimAt(int cast, float t) {
  glm::vec3 p;
  glm::quat r;
  // Casts 0, 3, 6 and 9 aim at where their duck will be in 3 s, which is 0.6 rad further round;
  // the others aim at the duck's root as it is now. With ten casts the highest index is 9 * 4 =
  // 36, inside the 40 path ducks.
  PathPose(cast * 4, t + (cast % 3 == 0 ? 3.0f : 0.0f), p, r);
  return p;
}

// ---- the ragdoll as data, read from the template's components ----------------------------------

struct LimbDesc {
  glm::vec3 position;  // relative to the ragdoll root
  glm::quat rotation;
  ColliderShape shape = ColliderShape::Box;
  // Describe fills in the sizes that belong to the limb's shape; the rest keep these defaults, and
  // Build does not read them for that shape.
  glm::vec3 size{1.0f};
  float radius = 0.5f;
  float height = 2.0f;
  // Build reads 0 as a capsule along X, 1 along Y and other values along Z.
  int axis = 1;
  float mass = 1.0f;
  float drag = 0.0f, angularDrag = 0.05f, sleepLinear = 0.8f, sleepAngular = 1.0f;
  int connected = -1;  // limb index of the joint's other body, or -1 for none
  glm::vec3 anchor{0.0f}, twistAxis{1, 0, 0}, swingAxis{0, 1, 0};
  // Limits in degrees, applied to both sides of zero; Build converts them to radians.
  float swing1 = 30, swing2 = 30, twist = 20;
};

// Turns a spawned ragdoll into plain numbers that Build can repeat at another place. Entry k
// describes the k-th body that GetComponentsInChildren returns, and OurScene::Relaunch pairs limbs
// with bodies by that index, so the order must not be changed here.
std::vector<LimbDesc> Describe(SceneObject& root) {
  std::vector<LimbDesc> limbs;
  const std::vector<RigidBody*> bodies = root.GetComponentsInChildren<RigidBody>();
  const glm::quat rootInverse = glm::inverse(root.GetTransform().Rotation());
  for (RigidBody* body : bodies) {
    LimbDesc d;
    Transform& t = body->GetTransform();
    // Takes the root's position and rotation out of the limb's world pose; Relaunch and Build put
    // them back as at + turn * position. Duck 0 is read while turned 90 degrees, so a limb one
    // unit from the root along world +X is stored as (0, 0, 1).
    d.position = rootInverse * (t.Position() - root.GetTransform().Position());
    d.rotation = rootInverse * t.Rotation();
    // The collider is expected on the same object as the body, and a limb is described by this one
    // collider.
    const Collider* c = body->Owner().GetComponent<Collider>();
    d.shape = c->Shape();
    if (auto* box = dynamic_cast<const BoxCollider*>(c)) d.size = box->Size();
    if (auto* sphere = dynamic_cast<const SphereCollider*>(c)) d.radius = sphere->Radius();
    if (auto* capsule = dynamic_cast<const CapsuleCollider*>(c)) {
      d.radius = capsule->Radius();
      d.height = capsule->Height();
      d.axis = static_cast<int>(capsule->Direction());
    }
    d.mass = body->Mass();
    d.drag = body->Drag();
    d.angularDrag = body->AngularDrag();
    d.sleepLinear = body->SleepVelocity();
    d.sleepAngular = body->SleepAngularVelocity();
    if (const LimbJoint* j = body->Owner().GetComponent<LimbJoint>()) {
      // Stores the joint's other body as an index instead of a pointer, so that the description
      // fits other ducks too. If that body is not part of this ragdoll, the index stays -1 and
      // Build makes no joint.
      for (std::size_t k = 0; k < bodies.size(); ++k) {
        if (bodies[k] == j->ConnectedBody().Get()) d.connected = static_cast<int>(k);
      }
      d.anchor = j->Anchor();
      d.twistAxis = j->Axis();
      d.swingAxis = j->SwingAxis();
      d.swing1 = j->Swing1Limit();
      d.swing2 = j->Swing2Limit();
      d.twist = j->TwistLimit();
    }
    limbs.push_back(d);
  }
  return limbs;
}

// ---- the scene through our layer -------------------------------------------------------------

struct OurScene {
  Engine engine;
  std::vector<SceneObject*> pathDucks;
  std::vector<SceneObject*> falling;
  std::vector<LimbDesc> limbs;
  float t = 0.0f;
  int hits = 0;

  // Builds in the same order and at the same places as RawScene's constructor, so a change to one
  // has to be made in the other. Both step the same number of frames before measuring.
  OurScene() {
    RegisterPhysicsTypes();
    InstallPhysics(engine);
    // The build has to define DUCKRAIL_SOURCE_DIR as a string literal, because it is joined to
    // "/content" at compile time.
    Templates::SetContentDirectory(DUCKRAIL_SOURCE_DIR "/content");
    const Template* duck = Templates::Load("Test Ragdoll Duck");
    if (!duck) {
      std::fprintf(stderr, "no template \"Test Ragdoll Duck\"\n");
      std::abort();
    }
    SceneObject& ground = CreateObject("Ground");
    ground.GetTransform().SetPosition(glm::vec3(0, -0.5f, 0));
    // The full size of the box; with its centre at -0.5 the top lies at y = 0. RawScene gives the
    // same box as half extents.
    ground.AddComponent<BoxCollider>().SetSize(glm::vec3(200, 1, 200));
    for (int i = 0; i < kPathDucks; ++i) {
      glm::vec3 p;
      glm::quat r;
      PathPose(i, 0.0f, p, r);
      SceneObject* d = Spawn(*duck, p, r);
      // The casts are masked to this layer, so they find path ducks and pass over the settled and
      // falling ones, which are not moved to it.
      for (RigidBody* b : d->GetComponentsInChildren<RigidBody>()) b->Owner().SetLayer(kDuckLayer);
      pathDucks.push_back(d);
    }
    // Read before the first step, while the limbs still have the pose they were spawned in.
    // RawScene is built from this list, which is why Ours() has to come before Raw().
    limbs = Describe(*pathDucks[0]);
    // Hands a duck's limbs over to the simulation. The path ducks are not released, so that Frame
    // can carry them.
    auto release = [](SceneObject* d) {
      for (RigidBody* b : d->GetComponentsInChildren<RigidBody>()) b->SetIsKinematic(false);
    };
    for (int i = 0; i < kSettled; ++i) release(Spawn(*duck, SettledStart(i), SettledTurn(i)));
    for (int i = 0; i < kFalling; ++i) {
      // The falling ducks first settle as well, in a row at z = 65 behind the last settled row,
      // and are lifted by Relaunch afterwards.
      SceneObject* d = Spawn(*duck, SettledStart(i) + glm::vec3(0, 0, 40), SettledTurn(i));
      release(d);
      falling.push_back(d);
    }
    // Let the shot ducks come to rest.
    for (int i = 0; i < kSettleSteps; ++i) Frame(false);
    Relaunch();
  }

  /// Lifts the falling ducks up again, limbs in their template pose, as raw Bullet does.
  void Relaunch() {
    for (int i = 0; i < kFalling; ++i) {
      SceneObject& duck = *falling[static_cast<std::size_t>(i)];
      const glm::vec3 at = FallingStart(i);
      const glm::quat turn = SettledTurn(i + 3);
      duck.GetTransform().SetPositionAndRotation(at, turn);
      const std::vector<RigidBody*> limbBodies = duck.GetComponentsInChildren<RigidBody>();
      for (std::size_t k = 0; k < limbBodies.size(); ++k) {
        // Limbs are placed one by one because the simulation has moved them away from their
        // template pose relative to the root; moving the root alone would keep them crumpled.
        limbBodies[k]->GetTransform().SetPositionAndRotation(at + turn * limbs[k].position,
                                                             turn * limbs[k].rotation);
        limbBodies[k]->SetVelocity(glm::vec3(0));
        // The same spin as in RawScene::Relaunch, so that both scenes' ducks tumble from equal
        // starts.
        limbBodies[k]->SetAngularVelocity(glm::vec3(0.5f, 1.0f, 0.0f));
      }
    }
  }
  // Time moves on first, so the poses set before the step and the aims taken after it use the same
  // t. Settling and the single-cast set-up pass false, which leaves hits untouched.
  void Frame(bool cast) {
    t += kStep;
    for (int i = 0; i < kPathDucks; ++i) {
      glm::vec3 p;
      glm::quat r;
      PathPose(i, t, p, r);
      // Moving the root is enough here, since the kinematic limbs are its children.
      pathDucks[static_cast<std::size_t>(i)]->GetTransform().SetPositionAndRotation(p, r);
    }
    engine.Step(kStep);
    if (!cast) return;
    for (int c = 0; c < kCasts; ++c) {
      RaycastHit hit;
      hits += Physics::SphereCast(kGunPoint, kCastRadius, AimAt(c, t) - kGunPoint, hit, 100.0f,
                                  LayerMask::Of(kDuckLayer));
    }
  }
};

// ---- the same scene in raw Bullet ------------------------------------------------------------

btVector3 Bt(const glm::vec3& v) {
  return btVector3(v.x, v.y, v.z);
}
// Bullet takes w last, while glm's own constructor takes it first, so the parts are passed by
// name.
btQuaternion Bt(const glm::quat& q) {
  return btQuaternion(q.x, q.y, q.z, q.w);
}

struct RawRagdoll {
  // Not owned: RawScene::bodies holds them. Both lists follow the order of the LimbDesc list.
  std::vector<btRigidBody*> bodies;
  std::vector<btTransform> relative;  // limb pose in the ragdoll root's frame
};

struct RawScene {
  // Bullet's built-in filter groups use the lowest six bits, so this bit does not collide with
  // them.
  static constexpr int kDuckGroup = 1 << 8;
  // The order of these members matters. The world keeps pointers to the four objects declared
  // before it, and bodies point to shapes and motion states, so each user is declared after what
  // it uses and is destroyed first.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btMotionState>> motions;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btTypedConstraint>> constraints;
  std::vector<RawRagdoll> pathDucks, falling;
  float t = 0.0f;
  int hits = 0;

  explicit RawScene(const std::vector<LimbDesc>& limbs) {
    world.setGravity(btVector3(0, -9.81f, 0));
    // Leaves the bounds of sleeping bodies alone during a step, which counts with 150 ducks at
    // rest.
    world.setForceUpdateAllAabbs(false);
    // The world settings of our layer.
    broadphase.m_deferedcollide = true;
    world.getSolverInfo().m_numIterations = 6;
    auto* groundShape = new btBoxShape(btVector3(100, 0.5f, 100));
    shapes.emplace_back(groundShape);
    btTransform groundPose(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0));
    motions.emplace_back(new btDefaultMotionState(groundPose));
    // Mass 0 makes the body static.
    bodies.emplace_back(new btRigidBody(0.0f, motions.back().get(), groundShape));
    world.addRigidBody(bodies.back().get());

    for (int i = 0; i < kPathDucks; ++i) {
      glm::vec3 p;
      glm::quat r;
      PathPose(i, 0.0f, p, r);
      pathDucks.push_back(Build(limbs, p, r, true));
    }
    // The returned handles are dropped because nothing moves these ducks again; the scene's own
    // lists keep the bodies alive.
    for (int i = 0; i < kSettled; ++i) Build(limbs, SettledStart(i), SettledTurn(i), false);
    for (int i = 0; i < kFalling; ++i)
      falling.push_back(Build(limbs, SettledStart(i) + glm::vec3(0, 0, 40), SettledTurn(i), false));
    for (int i = 0; i < kSettleSteps; ++i) Frame(false);
    Relaunch();
  }

  // Constraints and bodies are destroyed before the world, as they are declared after it, so they
  // must be taken out of it here. Constraints go first because they refer to the bodies.
  ~RawScene() {
    for (auto& c : constraints) world.removeConstraint(c.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
  }

  // Works in two passes: all limbs become bodies first, then the joints are made, since a joint
  // may name a limb that comes later in the list.
  RawRagdoll Build(const std::vector<LimbDesc>& limbs, const glm::vec3& at, const glm::quat& turn,
                   bool kinematic) {
    RawRagdoll doll;
    const btTransform root(Bt(turn), Bt(at));
    for (const LimbDesc& d : limbs) {
      btCollisionShape* shape = nullptr;
      if (d.shape == ColliderShape::Box) {
        // Sizes are full edge lengths; Bullet wants half of them.
        const btVector3 half = Bt(d.size * 0.5f);
        auto* box = new btBoxShape(half);
        // Bullet's usual margin of 0.04 is cut down for thin boxes: a smallest half extent of 0.1
        // gives 0.02, and from 0.2 upwards it stays at 0.04.
        box->setMargin(std::min(0.04f, 0.2f * half[half.minAxis()]));
        shape = box;
      } else if (d.shape == ColliderShape::Sphere) {
        shape = new btSphereShape(d.radius);
      } else {
        // Bullet measures a capsule between the centres of its end caps. Height 2 with radius 0.5
        // gives 1; a height below twice the radius gives 0, which is a sphere.
        const float length = std::max(d.height - 2.0f * d.radius, 0.0f);
        if (d.axis == 0)
          shape = new btCapsuleShapeX(d.radius, length);
        else if (d.axis == 1)
          shape = new btCapsuleShape(d.radius, length);
        else
          shape = new btCapsuleShapeZ(d.radius, length);
      }
      shapes.emplace_back(shape);
      const btTransform relative(Bt(d.rotation), Bt(d.position));
      const btTransform pose = root * relative;
      motions.emplace_back(new btDefaultMotionState(pose));
      btVector3 inertia(0, 0, 0);
      if (!kinematic) shape->calculateLocalInertia(d.mass, inertia);
      // Kinematic limbs get mass 0 and no inertia, so contacts and joints cannot push them.
      auto* rb = new btRigidBody(kinematic ? 0.0f : d.mass, motions.back().get(), shape, inertia);
      rb->setDamping(d.drag, d.angularDrag);
      rb->setSleepingThresholds(d.sleepLinear, d.sleepAngular);
      btVector3 min, max;
      shape->getAabb(btTransform::getIdentity(), min, max);
      const btVector3 half = (max - min) * 0.5f;
      // Continuous collision starts once a limb moves further in one step than its smallest half
      // extent. A sphere of radius 0.5 reaches that at 0.5 / 0.02 = 25 units per second and is
      // then swept with radius 0.45. The floor of 0.01 keeps the threshold above zero, which would
      // turn the sweep off.
      const float extent = std::max(half[half.minAxis()], 0.01f);
      rb->setCcdMotionThreshold(extent);
      rb->setCcdSweptSphereRadius(extent * 0.9f);
      if (kinematic) {
        rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Bullet stops reading the motion state of a kinematic body that has fallen asleep, and
        // the duck would stay behind on its path.
        rb->setActivationState(DISABLE_DEACTIVATION);
        // Like any static or kinematic object, it meets only dynamic ones.
        world.addRigidBody(
            rb, btBroadphaseProxy::StaticFilter | kDuckGroup,
            btBroadphaseProxy::AllFilter ^ (btBroadphaseProxy::StaticFilter | kDuckGroup));
      } else {
        // Joins Bullet's default group for dynamic bodies, which the casts' mask of kDuckGroup
        // leaves out.
        world.addRigidBody(rb);
      }
      bodies.emplace_back(rb);
      doll.bodies.push_back(rb);
      doll.relative.push_back(relative);
    }
    for (std::size_t i = 0; i < limbs.size(); ++i) {
      const LimbDesc& d = limbs[i];
      if (d.connected < 0) continue;
      btRigidBody& a = *doll.bodies[i];
      btRigidBody& b = *doll.bodies[static_cast<std::size_t>(d.connected)];
      const glm::vec3 x = glm::normalize(d.twistAxis);
      // Removes the part of the swing axis that lies along the twist axis, so the frame is square:
      // twist (1, 0, 0) with swing (0.5, 1, 0) gives y = (0, 1, 0) and z = (0, 0, 1). The two axes
      // must not be parallel, or nothing is left to normalize.
      const glm::vec3 y = glm::normalize(d.swingAxis - x * glm::dot(d.swingAxis, x));
      const glm::vec3 z = glm::cross(x, y);
      // btMatrix3x3 takes its numbers row by row, so the three axes end up as columns.
      btTransform frameA(btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z), Bt(d.anchor));
      // The same joint frame seen from the other body. Both bodies are still in their build pose,
      // so the joint's angles are zero in the template pose and the limits count from there.
      const btTransform frameB = b.getWorldTransform().inverse() * a.getWorldTransform() * frameA;
      auto* joint = new btGeneric6DofSpring2Constraint(a, b, frameA, frameB, RO_ZYX);
      // Equal lower and upper limits lock the three linear axes, so the limbs turn about the
      // anchor without pulling apart.
      joint->setLinearLowerLimit(btVector3(0, 0, 0));
      joint->setLinearUpperLimit(btVector3(0, 0, 0));
      const float rad = SIMD_PI / 180.0f;
      const btVector3 limits(d.twist * rad, d.swing1 * rad, d.swing2 * rad);
      joint->setAngularLowerLimit(-limits);
      joint->setAngularUpperLimit(limits);
      // Parameters 3 to 5 are the angular axes. 0.1 corrects a limit that was overrun more gently
      // than Bullet's default of 0.2.
      for (int axis = 3; axis < 6; ++axis) joint->setParam(BT_CONSTRAINT_STOP_ERP, 0.1f, axis);
      // The true turns off collisions between the two linked limbs, which would otherwise push
      // each other apart at the joint.
      world.addConstraint(joint, true);
      constraints.emplace_back(joint);
    }
    return doll;
  }

  void Relaunch() {
    for (int i = 0; i < kFalling; ++i) {
      const btTransform root(Bt(SettledTurn(i + 3)), Bt(FallingStart(i)));
      RawRagdoll& doll = falling[static_cast<std::size_t>(i)];
      for (std::size_t k = 0; k < doll.bodies.size(); ++k) {
        btRigidBody* b = doll.bodies[k];
        b->setWorldTransform(root * doll.relative[k]);
        // Bullet keeps a second transform for interpolation; it has to follow the jump, or the old
        // pose lingers there.
        b->setInterpolationWorldTransform(b->getWorldTransform());
        b->setLinearVelocity(btVector3(0, 0, 0));
        b->setAngularVelocity(btVector3(0.5f, 1.0f, 0.0f));
        // Ducks that came to rest may be asleep, and a sleeping body would hang in the air despite
        // its new velocity.
        b->activate(true);
      }
    }
  }

  void Frame(bool cast) {
    t += kStep;
    for (int i = 0; i < kPathDucks; ++i) {
      glm::vec3 p;
      glm::quat r;
      PathPose(i, t, p, r);
      const btTransform root(Bt(r), Bt(p));
      RawRagdoll& doll = pathDucks[static_cast<std::size_t>(i)];
      // Kinematic bodies take their pose from their motion state at each step.
      for (std::size_t k = 0; k < doll.bodies.size(); ++k)
        doll.bodies[k]->getMotionState()->setWorldTransform(root * doll.relative[k]);
    }
    // With 0 substeps Bullet makes one step of exactly kStep, without saving up time or
    // interpolating between steps.
    world.stepSimulation(kStep, 0);
    if (!cast) return;
    const btSphereShape sphere(kCastRadius);
    for (int c = 0; c < kCasts; ++c) {
      // The unit direction makes the sweep 100 units long, whatever the distance to the aimed
      // duck.
      const glm::vec3 dir = glm::normalize(AimAt(c, t) - kGunPoint);
      const btVector3 from = Bt(kGunPoint);
      const btVector3 to = Bt(kGunPoint + dir * 100.0f);
      btCollisionWorld::ClosestConvexResultCallback cb(from, to);
      cb.m_collisionFilterGroup = btBroadphaseProxy::AllFilter;
      cb.m_collisionFilterMask = kDuckGroup;
      world.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                            btTransform(btQuaternion::getIdentity(), to), cb);
      hits += cb.hasHit();
    }
  }
};

// Built on the first call and then shared by the benchmarks and their repetitions, so time, poses
// and hits carry over from one run to the next.
OurScene& Ours() {
  static OurScene scene;
  return scene;
}
RawScene& Raw() {
  // Calls Ours() first for its limb data, so our scene is built before this one and destroyed
  // after it.
  static RawScene scene(Ours().limbs);
  return scene;
}

// ---- benchmarks --------------------------------------------------------------------------------

// Steps either scene frame by frame, relaunching its falling ducks outside the timing; returns
// the number of frames stepped.
template <typename SceneT>
int StepFrames(benchmark::State& state, SceneT& s) {
  // Counts from zero in each run, while the scene goes on from where the last run left it.
  int n = 0;
  for (auto _ : state) {
    s.Frame(true);
    if (++n % kRelaunchEvery == 0) {
      state.PauseTiming();
      s.Relaunch();
      state.ResumeTiming();
    }
  }
  return n;
}

void BM_OurLayer_StepAndTenCasts(benchmark::State& state) {
  OurScene& s = Ours();
  const int n = StepFrames(state, s);
  const PhysicsWorld::Stats stats = PhysicsWorld::Active()->GetStats();
  state.counters["bodies"] = stats.bodies;
  state.counters["awake"] = stats.awakeBodies;
  // max guards the division in a run without frames.
  state.counters["hits/frame"] = static_cast<double>(s.hits) / std::max(n, 1);
  // The scene outlives this run, so the count is cleared for the next one.
  s.hits = 0;
}
BENCHMARK(BM_OurLayer_StepAndTenCasts)->Unit(benchmark::kMicrosecond);

void BM_RawBullet_StepAndTenCasts(benchmark::State& state) {
  RawScene& s = Raw();
  const int n = StepFrames(state, s);
  int awake = 0;
  // Path ducks are kept active, so they are left out to count just the limbs being simulated.
  for (const auto& b : s.bodies) awake += b->isActive() && !b->isStaticOrKinematicObject();
  // Leaves out the ground, which is the first entry in bodies.
  state.counters["bodies"] = static_cast<double>(s.bodies.size() - 1);
  state.counters["awake"] = awake;
  state.counters["hits/frame"] = static_cast<double>(s.hits) / std::max(n, 1);
  s.hits = 0;
}
BENCHMARK(BM_RawBullet_StepAndTenCasts)->Unit(benchmark::kMicrosecond);

// One sphere cast masked to the duck layer, the world unchanged since the last cast.
void BM_OurLayer_DuckCast(benchmark::State& state) {
  OurScene& s = Ours();
  // Frame adds one step before it poses the ducks, so they end up at kCastTime, the moment the aim
  // below is computed for.
  s.t = kCastTime - kStep;
  s.Frame(false);
  const glm::vec3 target = AimAt(1, kCastTime);
  RaycastHit hit;
  // One cast outside the timing, so that work left over from the step is not charged to the first
  // measured cast.
  Physics::SphereCast(kGunPoint, kCastRadius, target - kGunPoint, hit, 100.0f,
                      LayerMask::Of(kDuckLayer));
  for (auto _ : state) {
    benchmark::DoNotOptimize(Physics::SphereCast(kGunPoint, kCastRadius, target - kGunPoint, hit,
                                                 100.0f, LayerMask::Of(kDuckLayer)));
  }
  // Shows whether the last cast met a duck, so the two benchmarks can be checked for measuring the
  // same case.
  state.counters["hit"] = hit.collider ? 1 : 0;
}
BENCHMARK(BM_OurLayer_DuckCast)->Unit(benchmark::kMicrosecond);

void BM_RawBullet_DuckCast(benchmark::State& state) {
  RawScene& s = Raw();
  s.t = kCastTime - kStep;
  s.Frame(false);
  const glm::vec3 dir = glm::normalize(AimAt(1, kCastTime) - kGunPoint);
  const btSphereShape sphere(kCastRadius);
  const btVector3 from = Bt(kGunPoint);
  const btVector3 to = Bt(kGunPoint + dir * 100.0f);
  bool hit = false;
  for (auto _ : state) {
    // Made afresh for each sweep, because the callback remembers the closest hit so far and would
    // cut the next sweep short.
    btCollisionWorld::ClosestConvexResultCallback cb(from, to);
    cb.m_collisionFilterGroup = btBroadphaseProxy::AllFilter;
    cb.m_collisionFilterMask = RawScene::kDuckGroup;
    s.world.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                            btTransform(btQuaternion::getIdentity(), to), cb);
    hit = cb.hasHit();
    benchmark::DoNotOptimize(hit);
  }
  state.counters["hit"] = hit ? 1 : 0;
}
BENCHMARK(BM_RawBullet_DuckCast)->Unit(benchmark::kMicrosecond);

/// Prints the results as usual, then our layer's cost as a multiple of raw Bullet's.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  // Gathers one time per benchmark under its bare function name, which single runs and aggregates
  // share. medians_ keeps a single run reported later from replacing a median.
  void ReportRuns(const std::vector<Run>& runs) override {
    // With repetitions the median stands for the benchmark; otherwise its single run.
    for (const Run& r : runs) {
      const std::string name = r.run_name.function_name;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        times_[name] = r.GetAdjustedRealTime();
        medians_.insert(name);
      } else if (r.run_type == Run::RT_Iteration && !medians_.count(name)) {
        times_[name] = r.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char* what : {"StepAndTenCasts", "DuckCast"}) {
      const auto ours = times_.find(std::string("BM_OurLayer_") + what);
      const auto raw = times_.find(std::string("BM_RawBullet_") + what);
      // A pair is left out if one half did not run, for example because of a filter flag, or if
      // there is no time to divide by.
      if (ours == times_.end() || raw == times_.end() || raw->second <= 0) continue;
      // The times come in each benchmark's own unit, and the "us" holds because all four are
      // registered with kMicrosecond. 300 against 250 prints as 1.200x.
      std::printf("%-16s our layer %9.2f us, raw Bullet %9.2f us: %.3fx\n", what, ours->second,
                  raw->second, ours->second / raw->second);
    }
  }

 private:
  std::map<std::string, double> times_;
  std::set<std::string> medians_;
};

}  // namespace
}  // namespace duckrail

int main(int argc, char** argv) {
  // Ours and raw Bullet alternate, several times over, so that a busy machine weighs on both;
  // the ratio is taken between the medians. Flags given on the command line still win.
  std::vector<char*> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=7";
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  // Placed right after the program name and so before the user's flags: the later of two equal
  // flags counts.
  args.insert(args.begin() + 1, {repetitions, interleave});
  argc = static_cast<int>(args.size());
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the flags it knows, so what is left is a mistake; stopping here saves
  // building the scenes.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Both scenes are built and settled before the first measurement, so their 1000 settling steps
  // do not fall into a benchmark's time.
  duckrail::Ours();
  duckrail::Raw();
  duckrail::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
