#pragma once
// The desktop client's two screens, drawn as one in-game overlay: the player's best scores
// (each declared board with its last ten bests, each with the date it was set) and the achievements
// (name, condition, unlocked or not, and when). The component sits on the overlay's canvas object;
// the scene lays out the labels it fills. Its Back control (and so the back key) closes it.

#include "platform/ui/OverlayPanel.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeRegistry.h"

#include <vector>

namespace platform {

class DesktopGameServices;
class Text;
class TypeRegistry;

class GameServicesPanel : public OverlayPanel {
public:
    static constexpr int kRowsPerBoard = 10;

    Ref<Text> title;
    Ref<GameObject> boardsView;
    Ref<GameObject> achievementsView;
    std::vector<Ref<Text>> boardTitles; // one per board, in declaration order
    std::vector<Ref<Text>> boardLists;  // the board's rows, one line each
    std::vector<Ref<Text>> achievementNames;
    std::vector<Ref<Text>> achievementConditions;
    std::vector<Ref<Text>> achievementStates;

    // The panel of the running scene, or null.
    static inline GameServicesPanel* instance = nullptr;

    static void Describe(TypeBuilder<GameServicesPanel>& t);

    void Awake() override;
    void OnDestroy() override;

    void OpenLeaderboards(const DesktopGameServices& services);
    void OpenAchievements(const DesktopGameServices& services);
    // Hides the overlay; what the Back control and the back key do.
    void Close();

private:
    void Show(bool boards);
};

void RegisterGameServicesTypes(TypeRegistry& registry);

} // namespace platform
