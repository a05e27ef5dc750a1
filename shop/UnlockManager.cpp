/*
 * Runs the ship choice and purchases on top of the stored settings. Start loads the balance and
 * selection, and the later calls work on those values. A press on one of the numbered selectors
 * passes the share gate in SelectShip, then SelectItem moves the highlight and stores an unlocked
 * choice, and ShowMark shows the matching marker. UnlockItem and Enter act on
 * currentlySelectedIndex, which SelectShip sets but SelectItem leaves alone. Store and developer
 * pages open through the device layer, with an ads controller taking over MoreGames when one is
 * found.
 */
#include "shop/UnlockManager.h"

#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/scene/World.h"
#include "platform/settings/Settings.h"
#include "shop/ItemUnlock.h"

#include <string>
#include <string_view>

platform::Ref<UnlockManager> UnlockManager::instance;

namespace {

constexpr std::string_view kCoinsKey = "currentCoins";
constexpr std::string_view kSelectionKey = "currentlySelectedIndex";
constexpr std::string_view kShareKey = "fbshare";
// The ads controller's type: when the game has one, MoreGames is its to do.
constexpr std::string_view kAdsControllerType = "GoogleMobileAdsDemoScript";

// The fallback applies only when the key is absent, so a stored 0 comes back as a real value.
int32_t StoredOr(std::string_view key, int32_t fallback) {
    platform::Settings& store = platform::Settings::Current();
    return store.HasKey(key) ? store.GetInt(key) : fallback;
}

// The live instance of a registered type, looked up by name so that the shop does not need
// the type's code to be part of the game.
platform::Component* FindComponentOfType(std::string_view typeName) {
    const platform::TypeInfo* type = platform::TypeRegistry::Instance().Find(typeName);
    platform::World* world = platform::World::Current();
    if (type == nullptr || world == nullptr) {
        return nullptr;
    }
    // Walks the objects in world order and stops at the first match, so with several matching
    // components the earliest one wins. The result is a borrowed pointer that the world's object
    // still owns; use it at once and don't keep it.
    for (const auto& object : world->Objects()) {
        for (const auto& component : object->Components()) {
            if (component->Type().IsA(*type)) {
                return component.get();
            }
        }
    }
    return nullptr;
}

} // namespace

void UnlockManager::Describe(platform::TypeBuilder<UnlockManager>& t) {
    t.Static("instance", &UnlockManager::instance);
    t.Field("currentCoins", &UnlockManager::currentCoins);
    t.Field("ItemsToUnlock", &UnlockManager::ItemsToUnlock);
    t.Field("currentlySelectedIndex", &UnlockManager::currentlySelectedIndex);
    t.Field("latestUnlockedModel", &UnlockManager::latestUnlockedModel);
    t.Field("unlockButton", &UnlockManager::unlockButton);
    t.Field("Right", &UnlockManager::Right);
    t.Field("rateUsButton", &UnlockManager::rateUsButton);
    t.Field("moreGamesButton", &UnlockManager::moreGamesButton);
    t.Op("SelectItem", &UnlockManager::SelectItem);
    t.Op("Select0", &UnlockManager::Select0);
    t.Op("Select1", &UnlockManager::Select1);
    t.Op("Select2", &UnlockManager::Select2);
    t.Op("Select3", &UnlockManager::Select3);
    t.Op("Select4", &UnlockManager::Select4);
    t.Op("Select5", &UnlockManager::Select5);
    t.Op("Select6", &UnlockManager::Select6);
    t.Op("Select7", &UnlockManager::Select7);
    t.Op("UnlockItem", &UnlockManager::UnlockItem);
    t.Op("Enter", &UnlockManager::Enter);
    t.Op("SetGameOverPoints", &UnlockManager::SetGameOverPoints);
    t.Op("RateUS", &UnlockManager::RateUS);
    t.Op("MoreGames", &UnlockManager::MoreGames);
}

void UnlockManager::Start() {
    instance = this;
    currentCoins = StoredOr(kCoinsKey, 0);
    currentlySelectedIndex = StoredOr(kSelectionKey, 0);
    latestUnlockedModel = currentlySelectedIndex;
    // The stored "Item" keys are records only: every entry starts unlocked.
    for (int32_t i = 0; i < kEntries; ++i) {
        // Entry gives null for a short list or an empty slot, so a scene with fewer than eight
        // entries still starts.
        if (ItemUnlock* entry = Entry(i)) {
            entry->statusUnlocked = true;
        }
    }
    // Must follow the unlocking loop: a still locked entry would take SelectItem's early return
    // and bring up the unlock button. A stored 3 highlights entry 3, is written back as 3 and
    // shows marker 3. A stored 9 with eight entries and markers only logs a warning, and ShowMark
    // then turns every marker off.
    SelectItem(currentlySelectedIndex);
    ShowMark(currentlySelectedIndex);

    if (rateUsButton && platform::Device::StorePage().empty()) {
        rateUsButton->SetActive(false);
    }
    if (moreGamesButton && platform::Device::DeveloperPage().empty()) {
        moreGamesButton->SetActive(false);
    }
}

ItemUnlock* UnlockManager::Entry(int32_t index) const {
    // The negative test comes first, so the cast to size_t only sees values from 0 up.
    if (index < 0 || static_cast<size_t>(index) >= ItemsToUnlock.size()) {
        return nullptr;
    }
    return ItemsToUnlock[static_cast<size_t>(index)].Get();
}

void UnlockManager::SelectItem(int id) {
    ItemUnlock* chosen = Entry(id);
    // Checked before any highlight is cleared, so a bad id leaves the previous choice standing.
    if (chosen == nullptr) {
        platform::Log::Warning("UnlockManager: no ship entry " + std::to_string(id));
        return;
    }
    // Clearing all entries first keeps at most one highlighted, even when the same entry is chosen
    // twice.
    for (const platform::Ref<ItemUnlock>& entry : ItemsToUnlock) {
        if (entry) {
            entry->statusSelected = false;
        }
    }
    chosen->statusSelected = true;
    // A locked entry keeps its highlight but is not stored, so the saved selection stays on the
    // last unlocked one.
    if (!chosen->statusUnlocked) {
        if (unlockButton) {
            unlockButton->SetActive(true);
        }
        return;
    }
    latestUnlockedModel = id;
    platform::Settings::Current().SetInt(kSelectionKey, id);
}

void UnlockManager::SelectShip(int32_t k) {
    // Read at every press, so a share unlock made while the shop is open counts at once.
    if (k != 0 && platform::Settings::Current().GetInt(kShareKey) != kShareUnlocked) {
        return;
    }
    // Set ahead of SelectItem and whatever its outcome, because UnlockItem takes this index as the
    // entry to buy.
    currentlySelectedIndex = k;
    SelectItem(k);
    ShowMark(k);
}

void UnlockManager::ShowMark(int32_t k) {
    // Sets every marker, not just the new one, so the old one goes out in the same pass: k = 2
    // activates Right[2] and deactivates the others.
    for (size_t i = 0; i < Right.size(); ++i) {
        if (Right[i]) {
            Right[i]->SetActive(static_cast<int32_t>(i) == k);
        }
    }
}

void UnlockManager::Select0() {
    SelectShip(0);
}
void UnlockManager::Select1() {
    SelectShip(1);
}
void UnlockManager::Select2() {
    SelectShip(2);
}
void UnlockManager::Select3() {
    SelectShip(3);
}
void UnlockManager::Select4() {
    SelectShip(4);
}
void UnlockManager::Select5() {
    SelectShip(5);
}
void UnlockManager::Select6() {
    SelectShip(6);
}
void UnlockManager::Select7() {
    SelectShip(7);
}

void UnlockManager::UnlockItem() {
    ItemUnlock* entry = Entry(currentlySelectedIndex);
    if (entry == nullptr) {
        platform::Log::Warning("UnlockManager: no ship entry " +
                               std::to_string(currentlySelectedIndex) + " to unlock");
        return;
    }
    // A balance equal to the price is enough: 500 points buy an entry costing 500 and leave 0.
    // This return comes before any change, so a refused purchase leaves memory and settings as
    // they were.
    if (currentCoins < entry->costCoins) {
        platform::Log::Info("notenoughpoints");
        return;
    }
    entry->statusUnlocked = true;
    entry->statusSelected = true;
    currentCoins -= entry->costCoins;
    platform::Settings& store = platform::Settings::Current();
    // The reduced balance is stored along with the purchase, so the next Start reads the amount
    // after payment.
    store.SetInt(kCoinsKey, currentCoins);
    store.SetString("Item" + std::to_string(currentlySelectedIndex), "true");
    entry->HideLock();
    latestUnlockedModel = currentlySelectedIndex;
    // Stores the selection directly, since the purchase does not go through SelectItem.
    store.SetInt(kSelectionKey, currentlySelectedIndex);
    if (unlockButton) {
        unlockButton->SetActive(false);
    }
}

void UnlockManager::Enter() {
    SelectItem(currentlySelectedIndex);
}

void UnlockManager::SetGameOverPoints(int /*pointstoadd*/) {
    // Runs earn no points: the balance only ever changes by buying.
}

void UnlockManager::RateUS() {
    platform::Device::OpenUrl(platform::Device::StorePage());
}

void UnlockManager::MoreGames() {
    // The controller is called by operation name, so this code needs no header of its type. The
    // return keeps the developer page from being opened a second time.
    if (platform::Component* ads = FindComponentOfType(kAdsControllerType)) {
        platform::World::CallOperation(*ads, "MoreGames", 0);
        return;
    }
    platform::Log::Info("UnlockManager: no ads controller; opening the developer page");
    platform::Device::OpenUrl(platform::Device::DeveloperPage());
}
