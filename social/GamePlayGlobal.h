#pragma once
// On the scene object "GamePlayGlobal": receives the new-best messages of the score logic
// ("PostSurvival", "PostProHigh", "PostMine") and the game-over message ("RunOver") and hands
// them to the QHighScore component of `qHighScoreScript`, looked up at every call. Also the
// developer screenshot key: releasing V writes "Screenshot<n>.png" at four times the screen
// size into the data folder, n counting from 0 at every launch.

#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeRegistry.h"

#include <cstdint>
#include <string_view>

class QHighScore;

class GamePlayGlobal : public platform::Component {
public:
    static constexpr int kScreenshotMultiplier = 4;

    platform::Ref<platform::GameObject> qHighScoreScript;

    static void Describe(platform::TypeBuilder<GamePlayGlobal>& t);

    void Update() override;

    void PostSurvival(int highScoreToPost);
    void PostProHigh(int highScoreToPost);
    void PostMine(int highScoreToPost);
    // Game over with the run's score; the mode is the session controller's.
    void RunOver(int score);

private:
    QHighScore* Scores() const;
    void Post(std::string_view leaderboard, int highScoreToPost);
    void SaveScreenshot();

    int32_t screenShotCounter = 0;
};
