// The world's own way of handing islands and their joints to the solver: it must give Bullet's
// own results to the last bit, however the islands form, split and change their joints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/physics/physics_local.h"

namespace duckrail {
namespace {

/// A few chains of boxes over a floor, the same in any world they are built in: they fall,
/// land in a heap (their islands merge) and roll apart; one chain hangs from a kinematic hook.
/// Static posts stand between the chains in the world's list of objects, as a level's colliders
/// and frozen corpses lie among its moving bodies.
struct Heap {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  btBoxShape box{btVector3(0.2f, 0.1f, 0.1f)};
  btBoxShape floorShape{btVector3(20, 1, 20)};
  btCollisionObject floor;  // used when the floor is no body
  btBoxShape postShape{btVector3(0.1f, 0.5f, 0.1f)};
  std::vector<std::unique_ptr<btCollisionObject>> posts;
  btRigidBody* hook = nullptr;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btTypedConstraint>> joints;

  Heap(bool ours, int batchSize, bool floorIsBody) {
    if (ours)
      world = std::make_unique<DynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
    else
      world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
    world->getSolverInfo().m_minimumSolverBatchSize = batchSize;
    if (floorIsBody) {
      Body(0.0f, &floorShape, btVector3(0, -1, 0));
    } else {
      floor.setCollisionShape(&floorShape);
      floor.getWorldTransform().setOrigin(btVector3(0, -1, 0));
      floor.setFriction(0.6f);
      world->addCollisionObject(&floor);
    }
    for (int chain = 0; chain < 6; ++chain) {
      const btVector3 start(0.3f * static_cast<float>(chain % 3), 1.0f + 0.7f * chain,
                            0.25f * static_cast<float>(chain / 3));
      btRigidBody* previous = nullptr;
      if (chain == 5) {
        hook = previous = Body(0.0f, &box, start - btVector3(0.45f, 0, 0), true);
      }
      for (int link = 0; link < 4; ++link) {
        btRigidBody* body = Body(1.0f, &box, start + btVector3(0.45f * link, 0.02f * chain, 0));
        body->setAngularVelocity(btVector3(0.1f * chain, 0.3f, -0.2f * link));
        if (previous) Join(*previous, *body, link % 2 == 0);
        previous = body;
      }
      // A post beside each chain, some of them in reach of the heap.
      auto post = std::make_unique<btCollisionObject>();
      post->setCollisionShape(&postShape);
      post->getWorldTransform().setOrigin(btVector3(-0.6f + 0.5f * chain, 0.5f, -0.4f));
      world->addCollisionObject(post.get());
      posts.push_back(std::move(post));
    }
  }

  ~Heap() {
    for (auto& joint : joints) world->removeConstraint(joint.get());
    for (auto& body : bodies) world->removeRigidBody(body.get());
    for (auto& post : posts) world->removeCollisionObject(post.get());
    world->removeCollisionObject(&floor);
  }

  btRigidBody* Body(float mass, btCollisionShape* shape, const btVector3& at,
                    bool kinematic = false) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0.0f) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform.setOrigin(at);
    info.m_friction = 0.6f;
    auto body = std::make_unique<btRigidBody>(info);
    if (kinematic) {
      // Made kinematic before it is added, as the game's bodies are; its swing moves the chain
      // it holds only through the speed it is given for each step.
      body->setCollisionFlags((body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                              btCollisionObject::CF_KINEMATIC_OBJECT);
      body->setActivationState(DISABLE_DEACTIVATION);
    }
    world->addRigidBody(body.get());
    bodies.push_back(std::move(body));
    return bodies.back().get();
  }

  void Join(btRigidBody& a, btRigidBody& b, bool limb) {
    btTransform inA = btTransform::getIdentity(), inB = btTransform::getIdentity();
    inA.setOrigin(btVector3(0.225f, 0, 0));
    inB.setOrigin(btVector3(-0.225f, 0, 0));
    std::unique_ptr<btTypedConstraint> joint;
    if (limb) {
      auto ball = std::make_unique<btGeneric6DofSpring2Constraint>(a, b, inA, inB, RO_ZYX);
      ball->setLinearLowerLimit(btVector3(0, 0, 0));
      ball->setLinearUpperLimit(btVector3(0, 0, 0));
      ball->setAngularLowerLimit(btVector3(-0.5f, -0.4f, -0.3f));
      ball->setAngularUpperLimit(btVector3(0.5f, 0.4f, 0.3f));
      joint = std::move(ball);
    } else {
      joint = std::make_unique<btPoint2PointConstraint>(a, b, inA.getOrigin(), inB.getOrigin());
    }
    world->addConstraint(joint.get(), true);
    joints.push_back(std::move(joint));
  }

  /// What changes part-way: a joint switched off and on, one taken out, one more made, a
  /// chain held still without mass, as the game holds a sleeping corpse, and let go again;
  /// once the heap sleeps, a box dropped on it and a sleeping body nudged awake.
  void Change(int step) {
    if (step == 10) posts[2]->setHitFraction(0.5f);  // the step sets every object's afresh
    if (step == 400) Body(1.0f, &box, btVector3(0.5f, 1.2f, 0.1f))->setLinearVelocity({0, -3, 0});
    if (step == 440) {
      bodies[3]->setLinearVelocity(btVector3(0, 1, 0));
      bodies[3]->activate();
    }
    if (step == 40) joints[2]->setEnabled(false);
    if (step == 90) joints[2]->setEnabled(true);
    if (step == 120) world->removeConstraint(joints[7].get());
    if (step == 150) Join(*bodies[4], *bodies[12], true);
    btRigidBody* const chain[] = {bodies[bodies.size() - 9].get(), bodies[bodies.size() - 8].get()};
    if (step == 160) {
      for (btRigidBody* body : chain) {
        body->setMassProps(0.0f, btVector3(0, 0, 0));
        body->updateInertiaTensor();
        body->setActivationState(ISLAND_SLEEPING);
      }
    }
    if (step == 200) {
      for (btRigidBody* body : chain) {
        btVector3 inertia;
        box.calculateLocalInertia(1.0f, inertia);
        body->setMassProps(1.0f, inertia);
        body->updateInertiaTensor();
        body->activate(true);
      }
    }
  }
};

bool SamePoses(const Heap& a, const Heap& b) {
  for (std::size_t i = 0; i < a.bodies.size(); ++i) {
    const btTransform& x = a.bodies[i]->getWorldTransform();
    const btTransform& y = b.bodies[i]->getWorldTransform();
    if (std::memcmp(&x, &y, sizeof x) != 0) return false;
  }
  return true;
}

/// Every object's island, solver mark, sleep state and sleep countdown, static ones included.
bool SameMarks(const Heap& a, const Heap& b) {
  const btCollisionObjectArray& x = a.world->getCollisionObjectArray();
  const btCollisionObjectArray& y = b.world->getCollisionObjectArray();
  if (x.size() != y.size()) return false;
  for (int i = 0; i < x.size(); ++i) {
    if (x[i]->getIslandTag() != y[i]->getIslandTag() ||
        x[i]->getCompanionId() != y[i]->getCompanionId() ||
        x[i]->getActivationState() != y[i]->getActivationState() ||
        x[i]->getDeactivationTime() != y[i]->getDeactivationTime() ||
        x[i]->getHitFraction() != y[i]->getHitFraction())
      return false;
  }
  return true;
}

TEST(DynamicsWorldTest, StepsExactlyAsBulletDoesWhateverItsIslandsAndJoints) {
  struct Case {
    int batchSize;
    bool floorIsBody;  // a static body (the world then looks through every object for the
                       // kinematic ones) or a plain collision object
  };
  for (const Case& c : {Case{1, false}, Case{8, true}, Case{128, false}, Case{128, true}}) {
    SCOPED_TRACE(testing::Message() << c.batchSize << (c.floorIsBody ? " body" : " object"));
    Heap bullet(false, c.batchSize, c.floorIsBody);
    Heap ours(true, c.batchSize, c.floorIsBody);
    constexpr int kSteps = 480;
    int apart = -1;
    int mostAsleep = 0;  // dynamic bodies asleep at once
    int woken = 0;       // times a dynamic body woke from sleep
    std::vector<int> was(ours.bodies.size(), ACTIVE_TAG);
    for (int step = 0; step < kSteps && apart < 0; ++step) {
      bullet.Change(step);
      ours.Change(step);
      // The hook swings, so the hanging chain's island never sleeps.
      for (Heap* heap : {&bullet, &ours}) {
        btTransform pose = heap->hook->getWorldTransform();
        pose.getOrigin() += btVector3(0, 0, 0.01f * std::sin(0.1f * static_cast<float>(step)));
        heap->hook->setWorldTransform(pose);
        heap->world->stepSimulation(1.0f / 60.0f, 0);
      }
      if (!SamePoses(bullet, ours) || !SameMarks(bullet, ours)) apart = step;
      int asleep = 0;
      for (std::size_t i = 0; i < was.size(); ++i) {
        const btRigidBody& body = *ours.bodies[i];
        const bool sleeping = body.getActivationState() == ISLAND_SLEEPING;
        if (body.isStaticOrKinematicObject()) continue;
        asleep += sleeping;
        woken += was[i] == ISLAND_SLEEPING && !sleeping;
        was[i] = body.getActivationState();
      }
      mostAsleep = std::max(mostAsleep, asleep);
    }
    EXPECT_EQ(apart, -1) << "the two worlds went apart at step " << apart;
    const auto& sorted = static_cast<const DynamicsWorld&>(*ours.world).Joints();
    EXPECT_EQ(sorted.steps, kSteps);
    // The islands kept their joints on most steps, and those steps needed no sort.
    EXPECT_LT(sorted.sorts, sorted.steps / 2);
    EXPECT_GT(sorted.sorts, 1);
    // The chains came down on the floor, and some of them fell asleep there.
    EXPECT_LT(ours.bodies[c.floorIsBody ? 1 : 0]->getWorldTransform().getOrigin().y(), 1.0f);
    EXPECT_GE(mostAsleep, 4);
    EXPECT_GT(woken, 0);
  }
}

}  // namespace
}  // namespace duckrail
