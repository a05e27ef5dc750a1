#pragma once
// The fixed table of analytics event records: an event name, a parameter name and a value
// slot. Each entry is one shared record, made the first time the table is used; every later
// use reads and writes that same record, so a value written for a queued send is the value
// the send carries when it finally runs. Several entries share an event name and differ only
// in the parameter name. Only the first four entries have a sender in the game; the others
// are names kept for reports that do not exist yet.
//
// The records are not locked: the game writes them on the main thread, and the queued sends
// that read them run before any main-thread caller (see AnalyticsManager).

#include <cstdint>
#include <span>
#include <string>

class AnalyticEventParamNames {
public:
    class EventParams {
    public:
        EventParams(std::string eventName, std::string parameterName);
        virtual ~EventParams() = default;
        EventParams(const EventParams&) = delete;
        EventParams& operator=(const EventParams&) = delete;

        // The value kinds give "Event {0}, Param {1}, Value {2}"; a bare record has no value
        // and gives "Event {0}, Param {1}".
        virtual std::string ToString() const;

        std::string EventName;
        std::string ParameterName;
    };

    class EventParamsInt : public EventParams {
    public:
        EventParamsInt(std::string eventName, std::string parameterName, int32_t value = 0);
        std::string ToString() const override;
        int32_t Value;
    };

    class EventParamsFloat : public EventParams {
    public:
        EventParamsFloat(std::string eventName, std::string parameterName, float value = 0.0f);
        // The value in the shortest form that reads back as the same float: 1.5, 0.1.
        std::string ToString() const override;
        float Value;
    };

    class EventParamsString : public EventParams {
    public:
        // An empty value stands for "none": the entry has no initial value.
        EventParamsString(std::string eventName, std::string parameterName, std::string value = {});
        std::string ToString() const override;
        std::string Value;
    };

    // The entries, in declaration order.
    static EventParamsString& Internet();
    static EventParamsInt& SessionCount();
    static EventParamsInt& InstallDays();
    static EventParamsInt& GameplayCount();
    static EventParamsString& ScreenButtonTapPlayArea();
    static EventParamsString& ScreenButtonTapWelcomeBack();
    static EventParamsString& ActivateBoost();
    static EventParamsString& ScreenButtonTapDailyRewards();
    static EventParamsString& ScreenButtonTapHireManager();
    static EventParamsString& ScreenButtonTapUnlockProduct();
    static EventParamsString& ScreenButtonTapIncreaseRevenue();
    static EventParamsString& IncreaseProducingRevenue();
    static EventParamsString& UpgradeRevenue();
    static EventParamsString& ScreenButtonTapUpgradeLevel();
    static EventParamsString& ScreenButtonTapCoins();
    static EventParamsString& ScreenButtonTapSound();
    static EventParamsString& ScreenButtonTapMusic();
    static EventParamsString& SpinRewards();
    static EventParamsString& SpinRewardButtonTap();
    static EventParamsString& ScreenButtonTapSetting();
    static EventParamsString& ScreenButtonTapRateUS();
    static EventParamsString& ScreenButtonTapBoosts();
    static EventParamsString& WelcomeBackCoins();

    static constexpr size_t kEntryCount = 23;
    // Every entry's record, in declaration order.
    static std::span<EventParams* const> Entries();
    // The entry names, in the same order.
    static std::span<const char* const> EntryNames();
};
