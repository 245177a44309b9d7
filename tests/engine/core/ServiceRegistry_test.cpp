/*
 * Checks who owns a service and when it is destroyed as services are registered, refused,
 * overwritten, removed and cleared. Counted notes its destruction in an array of the fixture, so a
 * test can tell a service still alive (0) from one destroyed once (1) or twice (2). The registry
 * is reached through static calls and outlives a single test, so the fixture clears it before and
 * after each one.
 */
#include "engine/core/ServiceRegistry.h"

#include <gtest/gtest.h>

namespace
{
struct Counted
{
    explicit Counted(int id, int* destroyed) : id(id), destroyed(destroyed) {}
    // Virtual because a Derived is also handed over as a unique_ptr to Counted, and deleting it
    // through that pointer would otherwise be undefined.
    virtual ~Counted() { ++destroyed[id]; }
    int id;
    int* destroyed;
};
struct Derived : Counted
{
    using Counted::Counted;
};

class ServiceRegistryTest : public testing::Test
{
protected:
    void SetUp() override { Kiv::ServiceRegistry::Clear(); }
    // Services left over from the test write to the destroyed array when they die, so they have to
    // go here, while the fixture still exists.
    void TearDown() override { Kiv::ServiceRegistry::Clear(); }
    int destroyed[4] = {};
};

TEST_F(ServiceRegistryTest, AbsentServiceIsNull)
{
    EXPECT_FALSE(Kiv::ServiceRegistry::Has<Counted>());
    EXPECT_EQ(Kiv::ServiceRegistry::Get<Counted>(), nullptr);
}

TEST_F(ServiceRegistryTest, RefusalDestroysTheOfferedServiceAndKeepsTheFirst)
{
    ASSERT_TRUE(Kiv::ServiceRegistry::Register(std::make_unique<Counted>(0, destroyed)));
    // Without the overwrite argument a second Counted is refused. Its count is already 1 in the
    // checks below, so ownership does not come back to the caller.
    EXPECT_FALSE(Kiv::ServiceRegistry::Register(std::make_unique<Counted>(1, destroyed)));
    EXPECT_EQ(destroyed[0], 0);
    EXPECT_EQ(destroyed[1], 1);
    ASSERT_NE(Kiv::ServiceRegistry::Get<Counted>(), nullptr);
    EXPECT_EQ(Kiv::ServiceRegistry::Get<Counted>()->id, 0);
}

TEST_F(ServiceRegistryTest, OverwriteDestroysTheOldServiceExactlyOnce)
{
    Kiv::ServiceRegistry::Register(std::make_unique<Counted>(0, destroyed));
    EXPECT_TRUE(Kiv::ServiceRegistry::Register(std::make_unique<Counted>(1, destroyed), true));
    EXPECT_EQ(destroyed[0], 1);
    EXPECT_EQ(Kiv::ServiceRegistry::Get<Counted>()->id, 1);
    // Clearing destroys only the replacement; the count of the service it replaced must stay at 1.
    Kiv::ServiceRegistry::Clear();
    EXPECT_EQ(destroyed[0], 1);
    EXPECT_EQ(destroyed[1], 1);
}

TEST_F(ServiceRegistryTest, KeyedByTheRegisteredStaticType)
{
    // A Derived registered as Counted is found as Counted only.
    Kiv::ServiceRegistry::Register<Counted>(std::make_unique<Derived>(0, destroyed));
    EXPECT_TRUE(Kiv::ServiceRegistry::Has<Counted>());
    EXPECT_FALSE(Kiv::ServiceRegistry::Has<Derived>());
    Kiv::ServiceRegistry::Register(std::make_unique<Derived>(1, destroyed));
    EXPECT_EQ(Kiv::ServiceRegistry::Get<Derived>()->id, 1);
    EXPECT_EQ(Kiv::ServiceRegistry::Get<Counted>()->id, 0);
}
TEST_F(ServiceRegistryTest, RegistrationOrderAndRemoval)
{
    struct Other
    {
    };
    Kiv::ServiceRegistry::Register(std::make_unique<Counted>(0, destroyed));
    Kiv::ServiceRegistry::Register(std::make_unique<Other>());
    Kiv::ServiceRegistry::Register(std::make_unique<Counted>(1, destroyed), true);  // keeps its place
    Kiv::ServiceRegistry::Register(std::make_unique<Derived>(2, destroyed));
    using Order = std::vector<std::type_index>;
    EXPECT_EQ(Kiv::ServiceRegistry::RegistrationOrder(),
              (Order{typeid(Counted), typeid(Other), typeid(Derived)}));

    Kiv::ServiceRegistry::Remove<Counted>();
    EXPECT_EQ(destroyed[1], 1);
    EXPECT_FALSE(Kiv::ServiceRegistry::Has<Counted>());
    Kiv::ServiceRegistry::Remove<Counted>();  // nothing registered: nothing happens
    EXPECT_EQ(destroyed[1], 1);
    EXPECT_EQ(Kiv::ServiceRegistry::RegistrationOrder(), (Order{typeid(Other), typeid(Derived)}));
    // After a removal Counted has lost its old first place and is appended at the end, unlike
    // after an overwrite.
    Kiv::ServiceRegistry::Register(std::make_unique<Counted>(3, destroyed));
    EXPECT_EQ(Kiv::ServiceRegistry::RegistrationOrder().back(), std::type_index(typeid(Counted)));
    Kiv::ServiceRegistry::Clear();
    EXPECT_TRUE(Kiv::ServiceRegistry::RegistrationOrder().empty());
}
}  // namespace
