/*
 * Routes score messages to the scores component and saves developer screenshots. The three public
 * Post methods differ only in the leaderboard id they pick; the private Post finds the receiver
 * and drops the call when there is none. RunOver also needs the game mode, which it reads from the
 * session controller at that moment.
 */
#include "social/GamePlayGlobal.h"

#include "platform/device/Device.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/render/Image.h"
#include "platform/render/ImageCodec.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/World.h"
#include "session/MYSpawnManager.h"
#include "social/GameServiceIds.h"
#include "social/QHighScore.h"

#include <string>

void GamePlayGlobal::Describe(platform::TypeBuilder<GamePlayGlobal>& t) {
    t.Field("qHighScoreScript", &GamePlayGlobal::qHighScoreScript);
    t.Op("PostSurvival", &GamePlayGlobal::PostSurvival);
    t.Op("PostProHigh", &GamePlayGlobal::PostProHigh);
    t.Op("PostMine", &GamePlayGlobal::PostMine);
    t.Op("RunOver", &GamePlayGlobal::RunOver);
}

void GamePlayGlobal::Update() {
    // Acting on the release gives one screenshot per press, however long the key is held.
    if (platform::Input::GetKeyUp(platform::Key::V)) {
        SaveScreenshot();
    }
}

void GamePlayGlobal::SaveScreenshot() {
    const std::string name = "Screenshot" + std::to_string(screenShotCounter) + ".png";
    // Counted before the capture, so a failed one uses up its number: if Screenshot0.png fails,
    // the next try is Screenshot1.png.
    ++screenShotCounter;
    platform::RenderSystem* render = platform::RenderSystem::Current();
    platform::Image picture;
    if (render == nullptr || !render->RenderToImage(kScreenshotMultiplier, picture)) {
        platform::Log::Warning("GamePlayGlobal: no frame to capture for " + name);
        return;
    }
    const std::string path = platform::Device::DataFolder() + name;
    if (platform::SavePng(picture, path)) {
        platform::Log::Info("GamePlayGlobal: screenshot written to " + path);
    }
}

// Null both when the object is not set and when it carries no QHighScore, so callers need a single
// test.
QHighScore* GamePlayGlobal::Scores() const {
    return qHighScoreScript ? qHighScoreScript->GetComponent<QHighScore>() : nullptr;
}

void GamePlayGlobal::Post(std::string_view leaderboard, int highScoreToPost) {
    // Nothing to reach: the best is stored all the same and goes out with the next opening
    // of the leaderboards.
    if (QHighScore* scores = Scores()) {
        // The empty string fills the board name parameter, which PostScore ignores.
        scores->PostScore(leaderboard, "", highScoreToPost);
    }
}

void GamePlayGlobal::PostSurvival(int highScoreToPost) {
    Post(GameServiceIds::leaderboard_survival_mode, highScoreToPost);
}

void GamePlayGlobal::PostProHigh(int highScoreToPost) {
    Post(GameServiceIds::leaderboard_pro_only_highscore, highScoreToPost);
}

void GamePlayGlobal::PostMine(int highScoreToPost) {
    Post(GameServiceIds::leaderboard_mine_mode, highScoreToPost);
}

void GamePlayGlobal::RunOver(int score) {
    QHighScore* scores = Scores();
    platform::GameObject* controller = platform::Find("GamePlay");
    const MYSpawnManager* session =
        controller != nullptr ? controller->GetComponent<MYSpawnManager>() : nullptr;
    // Without a mode the score cannot be judged, so the run is not counted towards the played
    // total either.
    if (scores == nullptr || session == nullptr) {
        return;
    }
    scores->RunFinished(session->currGameMode, score);
}
