#pragma once
// The ship shop, on the scene object "UnlockManager": the points balance, a price per ship,
// which of the eight entries is highlighted, and the stored selection "currentlySelectedIndex"
// that the next run's ship is built from. Every entry starts unlocked, so what limits the
// choice is the share gate on Select1 to Select7 (the stored "fbshare" must be 2), read at
// every press. Runs earn no points: SetGameOverPoints ignores what it is given.
//
// Also the menu's store controls: RateUS opens the game's store page, MoreGames asks the ads
// controller (when the game has one) to open the maker's page, else opens it itself. A build
// without the address has no such control on screen.

#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeRegistry.h"

#include <cstdint>
#include <vector>

class ItemUnlock;

class UnlockManager : public platform::Component {
public:
    static constexpr int32_t kEntries = 8;
    static constexpr int32_t kShareUnlocked = 2; // "fbshare" after the share unlock

    static platform::Ref<UnlockManager> instance;

    int32_t currentCoins = 0;
    std::vector<platform::Ref<ItemUnlock>> ItemsToUnlock;
    int32_t currentlySelectedIndex = 0;
    int32_t latestUnlockedModel = 0;
    platform::Ref<platform::GameObject> unlockButton;
    std::vector<platform::Ref<platform::GameObject>> Right;
    // The menu controls of RateUS and MoreGames, hidden when their address is not set.
    platform::Ref<platform::GameObject> rateUsButton;
    platform::Ref<platform::GameObject> moreGamesButton;

    static void Describe(platform::TypeBuilder<UnlockManager>& t);

    // Restores balance and selection, unlocks every entry, highlights and marks the stored one.
    void Start() override;

    // Highlights entry `id`; an unlocked one becomes the stored selection.
    void SelectItem(int id);
    void Select0();
    void Select1();
    void Select2();
    void Select3();
    void Select4();
    void Select5();
    void Select6();
    void Select7();
    // Pays for the highlighted entry and unlocks it; "notenoughpoints" when it costs more
    // than the balance.
    void UnlockItem();
    void Enter();
    void SetGameOverPoints(int pointstoadd);
    void RateUS();
    void MoreGames();

private:
    // Select0..Select7: the share gate for k > 0, then highlight and mark entry k.
    void SelectShip(int32_t k);
    void ShowMark(int32_t k);
    ItemUnlock* Entry(int32_t index) const;
};
