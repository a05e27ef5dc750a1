// The ship shop on a small scene of its own: eight entries (entry 0 without a lock marker),
// their selection marks and the unlock control. What is checked is what a player and the next
// run see: which entry is highlighted and marked, and what the store holds.

#include "common/GameEnvironment.h"
#include "platform/log/Log.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/World.h"
#include "shop/ItemUnlock.h"
#include "shop/UnlockManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Writes the scene as JSON text. Entry i costs 100 * i + 50 coins, so entry 0 costs 50 and entry 3
// costs 350. The entries and the marks are listed in the same order, so that index i means the
// same ship in ItemsToUnlock and Right.
std::string Scene() {
    std::string entries;
    std::string marks;
    std::string items;
    for (int i = 0; i < 8; ++i) {
        const std::string n = std::to_string(i);
        // The lock goes in front of ShipName, so it is the first child where there is one. In
        // entry 0 the first child is ShipName, which HideLockRemovesOnlyALockMarker relies on.
        const std::string lock = i == 0 ? "" : R"({"name": "Lock", "children": [{"name": "Shackle"}]}, )";
        entries += std::string(i ? ", " : "") + R"({"name": "Item)" + n +
                   R"(", "components": [{"type": "ItemUnlock", "fields": {"id": )" + n +
                   R"(, "costCoins": )" + std::to_string(100 * i + 50) + R"(}}], "children": [)" +
                   lock + R"({"name": "ShipName"}]})";
        // The marks start inactive, so a mark that is shown later was switched on by the shop.
        marks += std::string(i ? ", " : "") + R"({"name": "Right)" + n + R"(", "active": false})";
        items += std::string(i ? ", " : "") + "\"Shop/Item" + n + "\"";
    }
    std::string rights;
    for (int i = 0; i < 8; ++i) {
        rights += std::string(i ? ", " : "") + "\"Marks/Right" + std::to_string(i) + "\"";
    }
    return R"({"objects": [
      {"name": "Shop", "children": [)" + entries + R"(]},
      {"name": "Marks", "children": [)" + marks + R"(]},
      {"name": "UnlockButton", "active": false},
      {"name": "UnlockManager", "components": [{"type": "UnlockManager", "fields": {
          "ItemsToUnlock": [)" + items + R"(], "Right": [)" + rights + R"(],
          "unlockButton": "UnlockButton"}}]}]})";
}

class ShopTest : public ::testing::Test {
protected:
    // Acts as a new launch of the game: the world is made afresh while env.store keeps its values.
    // What a test puts in the store beforehand is what the shop finds when it starts.
    void Build() {
        // The old world goes first; otherwise the new one would be constructed while the old shop
        // still stood.
        world.reset();
        world = std::make_unique<platform::World>();
        std::string error;
        ASSERT_TRUE(loader.BuildSceneText(*world, Scene(), "scenes/Shop.json", error)) << error;
        world->Frame(1.0f / 60.0f);
    }
    // Looked up on each call, since Build replaces the world and a reference kept from before it
    // would dangle.
    UnlockManager& Shop() { return *world->FindAny("UnlockManager")->GetComponent<UnlockManager>(); }
    ItemUnlock& Entry(int i) {
        return *world->FindAny("Item" + std::to_string(i))->GetComponent<ItemUnlock>();
    }
    // Which entries are highlighted and which marks are shown, as strings of 0/1 per entry.
    std::string Highlights() {
        std::string s;
        for (int i = 0; i < 8; ++i) {
            s += Entry(i).statusSelected ? '1' : '0';
        }
        return s;
    }
    std::string Marks() {
        std::string s;
        for (int i = 0; i < 8; ++i) {
            s += world->FindAny("Right" + std::to_string(i))->ActiveSelf() ? '1' : '0';
        }
        return s;
    }
    // Tells a missing key from a stored 0, which is the difference between a shop that saved ship
    // zero and one that saved nothing.
    std::optional<int> StoredSelection() {
        if (!env.store.HasKey("currentlySelectedIndex")) {
            return std::nullopt;
        }
        return env.store.GetInt("currentlySelectedIndex");
    }
    // Calls the operation by its name, so a misspelt name fails the test instead of doing nothing.
    // The frame after it lets work such as the removal of a lock finish before the checks.
    void Press(const std::string& operation) {
        ASSERT_TRUE(platform::World::CallOperation(Shop(), operation, 0)) << operation;
        world->Frame(1.0f / 60.0f);
    }

    // Declared before the world and so destroyed after it: the store is still there while the shop
    // is taken down.
    testing_support::GameEnvironment env{3};
    platform::SceneLoader loader{"unused"};
    std::unique_ptr<platform::World> world;
};

TEST_F(ShopTest, FirstLaunchHighlightsAndStoresShipZero) {
    Build();
    EXPECT_EQ(Shop().currentCoins, 0);
    EXPECT_EQ(Shop().currentlySelectedIndex, 0);
    EXPECT_EQ(Shop().latestUnlockedModel, 0);
    EXPECT_EQ(Highlights(), "10000000");
    EXPECT_EQ(Marks(), "10000000");
    EXPECT_EQ(StoredSelection(), 0);
    // The entries start unlocked, even the seven that carry a Lock child.
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(Entry(i).statusUnlocked) << i;
    }
    EXPECT_FALSE(world->FindAny("UnlockButton")->ActiveSelf());
    EXPECT_EQ(UnlockManager::instance.Get(), &Shop());
}

// Restoring is neither gated nor charged: "fbshare" is missing, and 40 coins are far below the 550
// that entry 5 costs, yet the selection and the balance stay as stored.
TEST_F(ShopTest, StoredSelectionFiveIsRestored) {
    env.store.SetInt("currentlySelectedIndex", 5);
    env.store.SetInt("currentCoins", 40);
    Build();
    EXPECT_EQ(Shop().currentlySelectedIndex, 5);
    EXPECT_EQ(Shop().latestUnlockedModel, 5);
    EXPECT_EQ(Shop().currentCoins, 40);
    EXPECT_EQ(Highlights(), "00000100");
    EXPECT_EQ(Marks(), "00000100");
    EXPECT_EQ(StoredSelection(), 5);
}

// Select1..Select7 pass only once "fbshare" is 2; Select0 always does.
TEST_F(ShopTest, ShareGateOnTheLockedShips) {
    struct Case {
        std::optional<int> fbshare;
        bool passes;
    };
    for (const Case& c : {Case{std::nullopt, false}, Case{1, false}, Case{2, true}}) {
        for (int k = 1; k < 8; ++k) {
            SCOPED_TRACE("fbshare " + (c.fbshare ? std::to_string(*c.fbshare) : "missing") +
                         ", Select" + std::to_string(k));
            // An empty store for each round, so that "missing" really is missing and no selection
            // is left from the round before.
            env.store = platform::MemorySettings();
            if (c.fbshare) {
                env.store.SetInt("fbshare", *c.fbshare);
            }
            Build();
            Press("Select" + std::to_string(k));
            std::string one(8, '0');
            // A refused press leaves the mark on entry 0, where Build put it. For k = 5 the
            // expected string is 00000100 when the gate passes and 10000000 when it does not.
            one[static_cast<size_t>(c.passes ? k : 0)] = '1';
            EXPECT_EQ(Highlights(), one);
            EXPECT_EQ(Marks(), one);
            EXPECT_EQ(Shop().currentlySelectedIndex, c.passes ? k : 0);
            EXPECT_EQ(StoredSelection(), c.passes ? k : 0);
            // Select0 is never gated and brings the first ship back.
            Press("Select0");
            EXPECT_EQ(Marks(), "10000000");
            EXPECT_EQ(StoredSelection(), 0);
        }
    }
}

// Ships are bought only with enough points: exactly the price is enough, one less is not.
TEST_F(ShopTest, UnlockItemPaysThePriceOrChangesNothing) {
    // Must agree with the price in Scene: 100 * 3 + 50.
    constexpr int kPrice = 350; // entry 3
    for (const int balance : {kPrice, kPrice - 1}) {
        SCOPED_TRACE("balance " + std::to_string(balance));
        env.store = platform::MemorySettings();
        env.store.SetInt("currentCoins", balance);
        // Opens the share gate, so that the lock on the entry is what holds Select3 back.
        env.store.SetInt("fbshare", 2);
        Build();
        // Every entry starts unlocked; lock this one again to reach the paying branch.
        Entry(3).statusUnlocked = false;
        Press("Select3");
        EXPECT_TRUE(world->FindAny("UnlockButton")->ActiveSelf()) << "a locked entry offers the unlock";
        EXPECT_EQ(StoredSelection(), 0) << "a locked entry is not flown";
        // Started only after Select3, so the message looked for below can come from UnlockItem
        // alone.
        platform::LogCapture log;
        Press("UnlockItem");
        const bool paid = balance >= kPrice;
        EXPECT_EQ(Entry(3).statusUnlocked, paid);
        EXPECT_EQ(Shop().currentCoins, paid ? 0 : balance);
        EXPECT_EQ(env.store.GetInt("currentCoins"), paid ? 0 : balance);
        // A purchase is stored as the text "true" under the key Item3. A refused one must leave no
        // key at all.
        EXPECT_EQ(env.store.HasKey("Item3"), paid);
        if (paid) {
            EXPECT_EQ(env.store.GetString("Item3"), "true");
        }
        EXPECT_EQ(world->FindAny("Item3")->transform().FindChild("Lock") != nullptr, !paid);
        EXPECT_EQ(world->FindAny("UnlockButton")->ActiveSelf(), !paid);
        // Paying also selects the ship: with 350 coins the balance falls to 0 and entry 3 is
        // stored, with 349 the stored selection stays 0.
        EXPECT_EQ(StoredSelection(), paid ? 3 : 0);
        EXPECT_EQ(Shop().latestUnlockedModel, paid ? 3 : 0);
        EXPECT_EQ(log.Contains("notenoughpoints"), !paid);
    }
}

TEST_F(ShopTest, GameOverPointsChangeNothing) {
    Build();
    const std::string before = Highlights() + Marks();
    // Asserts that the message was received; without that, a wrong name would pass as "nothing
    // changed".
    ASSERT_TRUE(world->SendMessage(*world->FindAny("UnlockManager"), "SetGameOverPoints", 250));
    EXPECT_EQ(Shop().currentCoins, 0);
    EXPECT_FALSE(env.store.HasKey("currentCoins"));
    EXPECT_EQ(Highlights() + Marks(), before);
}

TEST_F(ShopTest, HideLockRemovesOnlyALockMarker) {
    Build();
    Entry(0).HideLock(); // no "Lock" child: its first child stays
    Entry(4).HideLock();
    world->Frame(1.0f / 60.0f);
    EXPECT_NE(world->FindAny("Item0")->transform().FindChild("ShipName"), nullptr);
    // One child before and after, since entry 0 holds only ShipName.
    EXPECT_EQ(world->FindAny("Item0")->transform().ChildCount(), 1);
    EXPECT_EQ(world->FindAny("Item4")->transform().FindChild("Lock"), nullptr);
    EXPECT_NE(world->FindAny("Item4")->transform().FindChild("ShipName"), nullptr);
}

TEST_F(ShopTest, EnterReappliesTheHighlight) {
    env.store.SetInt("fbshare", 2);
    Build();
    Press("Select6");
    // Clears the flag without telling the shop, so Highlights would read 00000000. Enter has to
    // set it again from the selection, which is still 6.
    Entry(6).statusSelected = false;
    Press("Enter");
    EXPECT_EQ(Highlights(), "00000010");
    EXPECT_EQ(StoredSelection(), 6);
}

} // namespace
