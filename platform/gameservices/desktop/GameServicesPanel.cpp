/*
 * Copies the client's boards and achievements into the scene's text labels and opens the overlay
 * on one of its two views. Opening either screen reads the services afresh, so the text is a
 * snapshot of that moment. Label slots without data are blanked, then Show picks the view and
 * opens the panel.
 */
#include "platform/gameservices/desktop/GameServicesPanel.h"

#include "platform/gameservices/desktop/DesktopGameServices.h"
#include "platform/ui/Text.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

namespace platform {
namespace {

// Skips a missing slot or an unset label, so callers can walk parallel lists of unequal length.
void SetText(const std::vector<Ref<Text>>& labels, size_t index, const std::string& text) {
    if (index < labels.size() && labels[index]) {
        labels[index]->SetText(text);
    }
}

// The day of a stored "YYYY-MM-DD HH:MM": what fits a row.
std::string_view Day(std::string_view date) {
    // "2024-05-01 18:30" gives "2024-05-01"; without a space, find returns npos and the whole text
    // comes back. The view points into the caller's string, which must outlive it.
    return date.substr(0, date.find(' '));
}

std::string BoardRows(const std::vector<DesktopGameServices::Score>& scores) {
    if (scores.empty()) {
        return "No scores reported yet";
    }
    std::string rows;
    char line[96];
    for (size_t i = 0; i < scores.size(); ++i) {
        const std::string day(Day(scores[i].date));
        // A first row reads "1.  1200   2024-05-01"; snprintf cuts an overlong one to fit the
        // buffer.
        std::snprintf(line, sizeof line, "%zu.  %lld   %s", i + 1,
                      static_cast<long long>(scores[i].score), day.c_str());
        rows += (i == 0 ? "" : "\n");
        rows += line;
    }
    return rows;
}

std::string StateText(const std::optional<DesktopGameServices::Progress>& progress) {
    if (!progress) {
        return "Locked";
    }
    if (progress->percent >= 100.0) {
        return "Unlocked " + std::string(Day(progress->date));
    }
    // Rounding down keeps 99.9 at "99 %", so a locked achievement does not read as complete.
    return std::to_string(static_cast<int>(std::floor(progress->percent))) + " %";
}

} // namespace

void GameServicesPanel::Describe(TypeBuilder<GameServicesPanel>& t) {
    t.Field("title", &GameServicesPanel::title);
    t.Field("boardsView", &GameServicesPanel::boardsView);
    t.Field("achievementsView", &GameServicesPanel::achievementsView);
    t.Field("boardTitles", &GameServicesPanel::boardTitles);
    t.Field("boardLists", &GameServicesPanel::boardLists);
    t.Field("achievementNames", &GameServicesPanel::achievementNames);
    t.Field("achievementConditions", &GameServicesPanel::achievementConditions);
    t.Field("achievementStates", &GameServicesPanel::achievementStates);
    t.Op("Close", &GameServicesPanel::Close);
}

void GameServicesPanel::Awake() {
    instance = this;
}

void GameServicesPanel::OnDestroy() {
    // If another panel's Awake has already taken over the pointer, it must survive this one's end.
    if (instance == this) {
        instance = nullptr;
    }
}

void GameServicesPanel::OpenLeaderboards(const DesktopGameServices& services) {
    const auto& boards = services.Boards();
    // Runs to the longer of the two label lists; boards beyond both are not shown.
    for (size_t i = 0; i < boardTitles.size() || i < boardLists.size(); ++i) {
        if (i < boards.size()) {
            SetText(boardTitles, i, boards[i].title);
            SetText(boardLists, i, BoardRows(services.BestScores(boards[i].id, kRowsPerBoard)));
        } else {
            SetText(boardTitles, i, "");
            SetText(boardLists, i, "");
        }
    }
    if (title) {
        title->SetText("Your best scores");
    }
    Show(true);
}

void GameServicesPanel::OpenAchievements(const DesktopGameServices& services) {
    const auto& list = services.Achievements();
    // The name labels set the number of rows, and achievements past them are left out.
    for (size_t i = 0; i < achievementNames.size(); ++i) {
        const bool known = i < list.size();
        SetText(achievementNames, i, known ? list[i].title : "");
        SetText(achievementConditions, i, known ? list[i].condition : "");
        SetText(achievementStates, i, known ? StateText(services.ProgressOf(list[i].id)) : "");
    }
    if (title) {
        title->SetText("Achievements");
    }
    Show(false);
}

void GameServicesPanel::Show(bool boards) {
    // The views are switched before the overlay opens, with one active and the other hidden.
    if (boardsView) {
        boardsView->SetActive(boards);
    }
    if (achievementsView) {
        achievementsView->SetActive(!boards);
    }
    SetOpen(true);
}

void GameServicesPanel::Close() {
    SetOpen(false);
}

void RegisterGameServicesTypes(TypeRegistry& registry) {
    registry.Register<GameServicesPanel>("GameServicesPanel");
}

} // namespace platform
