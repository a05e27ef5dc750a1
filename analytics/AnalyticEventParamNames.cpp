/*
 * Builds the records behind the analytics event table and turns them into readable text. A single
 * Table object owns the records; the named accessors and Entries() all hand out references or
 * pointers into it, so a value written through one route is seen through the others. The value
 * kinds differ only in how they turn their value into a string, which TextForm then places in the
 * common sentence. An entry is described in four places that must agree: its member, its place in
 * the pointer array, its place in the name array and its accessor.
 */
#include "analytics/AnalyticEventParamNames.h"
#include "platform/portable/Charconv.h"

#include <array>
#include <charconv>

using Names = AnalyticEventParamNames;

namespace {

// One shared record per entry, made on first use of the table (a function-local static, so
// the first use from any thread makes it exactly once).
struct Table {
    // The one string entry that starts with a value; the other string entries leave theirs empty
    // until a caller writes one.
    Names::EventParamsString Internet{"internet", "action", "on"};
    Names::EventParamsInt SessionCount{"session_count", "count", 0};
    Names::EventParamsInt InstallDays{"install_day", "day_count", 0};
    Names::EventParamsInt GameplayCount{"gameplay", "gplay_count", 0};
    Names::EventParamsString ScreenButtonTapPlayArea{"screen_button_tap", "play_area"};
    Names::EventParamsString ScreenButtonTapWelcomeBack{"screen_button_tap", "welome_back"};
    Names::EventParamsString ActivateBoost{"activate_boost", "boost_rate"};
    Names::EventParamsString ScreenButtonTapDailyRewards{"screen_button_tap", "daily_rewards"};
    // From here the event name no longer follows the ScreenButtonTap prefix of the member: this
    // entry reports under "hire_manager", not "screen_button_tap". Take the event name from the
    // record, not from the member's name.
    Names::EventParamsString ScreenButtonTapHireManager{"hire_manager", "manager"};
    Names::EventParamsString ScreenButtonTapUnlockProduct{"unlock_product", "unlock"};
    Names::EventParamsString ScreenButtonTapIncreaseRevenue{"increase_revenue", "revenue"};
    Names::EventParamsString IncreaseProducingRevenue{"increase_producing_revenue", "revenue"};
    Names::EventParamsString UpgradeRevenue{"upgrade_revenue", "revenue"};
    Names::EventParamsString ScreenButtonTapUpgradeLevel{"upgrade_level", "level"};
    Names::EventParamsString ScreenButtonTapCoins{"tap_coins", "tap"};
    Names::EventParamsString ScreenButtonTapSound{"sound_on_off", "sound"};
    Names::EventParamsString ScreenButtonTapMusic{"music_on_off", "music"};
    Names::EventParamsString SpinRewards{"spin_rewards", "rewards"};
    Names::EventParamsString SpinRewardButtonTap{"screen_button_tap", "spin_reward"};
    Names::EventParamsString ScreenButtonTapSetting{"screen_button_tap", "setting"};
    Names::EventParamsString ScreenButtonTapRateUS{"screen_button_tap", "RateUS"};
    Names::EventParamsString ScreenButtonTapBoosts{"screen_button_tap", "boosts"};
    Names::EventParamsString WelcomeBackCoins{"welcome_back_coins", "offline_coins"};

    // Pointers to the members above, in their declaration order, so generic code can walk records
    // of different kinds through the base class. Position is the only link to kEntryNames: an
    // entry added, removed or moved here needs the same change there and in kEntryCount. Too many
    // initialisers fail to compile, but too few leave null pointers at the end.
    const std::array<Names::EventParams*, Names::kEntryCount> entries{
        &Internet,
        &SessionCount,
        &InstallDays,
        &GameplayCount,
        &ScreenButtonTapPlayArea,
        &ScreenButtonTapWelcomeBack,
        &ActivateBoost,
        &ScreenButtonTapDailyRewards,
        &ScreenButtonTapHireManager,
        &ScreenButtonTapUnlockProduct,
        &ScreenButtonTapIncreaseRevenue,
        &IncreaseProducingRevenue,
        &UpgradeRevenue,
        &ScreenButtonTapUpgradeLevel,
        &ScreenButtonTapCoins,
        &ScreenButtonTapSound,
        &ScreenButtonTapMusic,
        &SpinRewards,
        &SpinRewardButtonTap,
        &ScreenButtonTapSetting,
        &ScreenButtonTapRateUS,
        &ScreenButtonTapBoosts,
        &WelcomeBackCoins,
    };
};

// The table stays at one address until the program's static objects are destroyed, so references
// taken from it can be kept by work that runs later.
Table& TheTable() {
    static Table table;
    return table;
}

// The entries' own names, matched to the records by index, not the event names that are sent:
// index 2 is "InstallDays" here, while the record at index 2 has the event name "install_day".
constexpr std::array<const char*, Names::kEntryCount> kEntryNames{
    "Internet",
    "SessionCount",
    "InstallDays",
    "GameplayCount",
    "ScreenButtonTapPlayArea",
    "ScreenButtonTapWelcomeBack",
    "ActivateBoost",
    "ScreenButtonTapDailyRewards",
    "ScreenButtonTapHireManager",
    "ScreenButtonTapUnlockProduct",
    "ScreenButtonTapIncreaseRevenue",
    "IncreaseProducingRevenue",
    "UpgradeRevenue",
    "ScreenButtonTapUpgradeLevel",
    "ScreenButtonTapCoins",
    "ScreenButtonTapSound",
    "ScreenButtonTapMusic",
    "SpinRewards",
    "SpinRewardButtonTap",
    "ScreenButtonTapSetting",
    "ScreenButtonTapRateUS",
    "ScreenButtonTapBoosts",
    "WelcomeBackCoins",
};

// Takes the value already as text, so each kind chooses its own number format. The untouched
// GameplayCount record gives "Event gameplay, Param gplay_count, Value 0".
std::string TextForm(const Names::EventParams& record, const std::string& value) {
    return "Event " + record.EventName + ", Param " + record.ParameterName + ", Value " + value;
}

} // namespace

Names::EventParams::EventParams(std::string eventName, std::string parameterName)
    : EventName(std::move(eventName)), ParameterName(std::move(parameterName)) {}

// Used only by a record without a value; the value kinds override it, so a call through an
// EventParams pointer from Entries() still includes the value.
std::string Names::EventParams::ToString() const {
    return "Event " + EventName + ", Param " + ParameterName;
}

Names::EventParamsInt::EventParamsInt(std::string eventName, std::string parameterName,
                                      int32_t value)
    : EventParams(std::move(eventName), std::move(parameterName)), Value(value) {}

std::string Names::EventParamsInt::ToString() const {
    return TextForm(*this, std::to_string(Value));
}

// No entry of the table is of this kind; a caller that needs one makes its own record and must
// keep it alive for as long as queued work refers to it.
Names::EventParamsFloat::EventParamsFloat(std::string eventName, std::string parameterName,
                                          float value)
    : EventParams(std::move(eventName), std::move(parameterName)), Value(value) {}

std::string Names::EventParamsFloat::ToString() const {
    // The shortest form of a float has at most nine significant digits, so with sign, point and
    // exponent it takes about 15 characters and fits easily.
    char buffer[32];
    const auto result = platform::FloatToChars(buffer, buffer + sizeof buffer, Value);
    // The conversion reports where the text ends instead of relying on a terminating zero, so the
    // string is built from the range: 1.5 takes the first three characters of the buffer.
    return TextForm(*this, std::string(buffer, result.ptr));
}

Names::EventParamsString::EventParamsString(std::string eventName, std::string parameterName,
                                            std::string value)
    : EventParams(std::move(eventName), std::move(parameterName)), Value(std::move(value)) {}

std::string Names::EventParamsString::ToString() const {
    // The value goes in as it stands, without quotes or escaping; an empty one leaves the text
    // ending just after "Value ".
    return TextForm(*this, Value);
}

// clang-format off
Names::EventParamsString& Names::Internet() { return TheTable().Internet; }
// The reference is writable, and assigning to its Value changes the record for every other holder
// too.
Names::EventParamsInt& Names::SessionCount() { return TheTable().SessionCount; }
Names::EventParamsInt& Names::InstallDays() { return TheTable().InstallDays; }
Names::EventParamsInt& Names::GameplayCount() { return TheTable().GameplayCount; }
Names::EventParamsString& Names::ScreenButtonTapPlayArea() { return TheTable().ScreenButtonTapPlayArea; }
Names::EventParamsString& Names::ScreenButtonTapWelcomeBack() { return TheTable().ScreenButtonTapWelcomeBack; }
Names::EventParamsString& Names::ActivateBoost() { return TheTable().ActivateBoost; }
Names::EventParamsString& Names::ScreenButtonTapDailyRewards() { return TheTable().ScreenButtonTapDailyRewards; }
Names::EventParamsString& Names::ScreenButtonTapHireManager() { return TheTable().ScreenButtonTapHireManager; }
Names::EventParamsString& Names::ScreenButtonTapUnlockProduct() { return TheTable().ScreenButtonTapUnlockProduct; }
Names::EventParamsString& Names::ScreenButtonTapIncreaseRevenue() { return TheTable().ScreenButtonTapIncreaseRevenue; }
Names::EventParamsString& Names::IncreaseProducingRevenue() { return TheTable().IncreaseProducingRevenue; }
Names::EventParamsString& Names::UpgradeRevenue() { return TheTable().UpgradeRevenue; }
Names::EventParamsString& Names::ScreenButtonTapUpgradeLevel() { return TheTable().ScreenButtonTapUpgradeLevel; }
Names::EventParamsString& Names::ScreenButtonTapCoins() { return TheTable().ScreenButtonTapCoins; }
Names::EventParamsString& Names::ScreenButtonTapSound() { return TheTable().ScreenButtonTapSound; }
Names::EventParamsString& Names::ScreenButtonTapMusic() { return TheTable().ScreenButtonTapMusic; }
Names::EventParamsString& Names::SpinRewards() { return TheTable().SpinRewards; }
Names::EventParamsString& Names::SpinRewardButtonTap() { return TheTable().SpinRewardButtonTap; }
Names::EventParamsString& Names::ScreenButtonTapSetting() { return TheTable().ScreenButtonTapSetting; }
Names::EventParamsString& Names::ScreenButtonTapRateUS() { return TheTable().ScreenButtonTapRateUS; }
Names::EventParamsString& Names::ScreenButtonTapBoosts() { return TheTable().ScreenButtonTapBoosts; }
Names::EventParamsString& Names::WelcomeBackCoins() { return TheTable().WelcomeBackCoins; }
// clang-format on

std::span<Names::EventParams* const> Names::Entries() {
    // The span fixes the pointers but not the records, which can still be changed through it. It
    // views the array inside the table, so no copy is made and it stays valid as long as the table
    // does.
    return TheTable().entries;
}

std::span<const char* const> Names::EntryNames() {
    // Reads only constant data, so asking for the names does not create the table.
    return kEntryNames;
}
