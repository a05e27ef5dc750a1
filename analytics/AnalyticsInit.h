#pragma once
// Brings the analytics service up at launch. It waits until the device reports network
// reachability (testing once a second of game time), asks the service to check its
// dependencies, and the check's completion marks the service ready and runs the analytics
// work queued meanwhile. Four seconds of game time after this component first sees the ready
// mark, it runs the launch report of the live AnalyticsManager, once. It shows nothing and the
// game plays the same whether or not the service ever becomes ready.
//
// Its object survives scene loads, so the report still runs after the start scene hands over
// to "Game". Every copy runs its own wait, check and report: a copy that starts later in the
// launch reports again, with the counters going on from where they stand.
//
// Both waits count game time: at time scale 0 neither the retry nor the report delay moves.

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/time/Routine.h"

class AnalyticsInit : public platform::Component {
public:
    static constexpr float kRetrySeconds = 1.0f;
    static constexpr float kReportDelaySeconds = 4.0f;

    static void Describe(platform::TypeBuilder<AnalyticsInit>& t);
    void Awake() override;
    void Start() override;
    void Update() override;

    // One reachability test; connected goes on to InitializeAnalytics, otherwise a fresh test
    // starts a second later.
    platform::Routine CheckInternetConnection();
    // Starts the service's asynchronous dependency check. Its completion touches only
    // process-wide state, so it may outlive this component.
    void InitializeAnalytics();
    // The launch report, at most once per component; called by name, "HideLoading".
    void HideLoading();

private:
    bool showLoading = true; // the report has not been scheduled yet
    bool isOneTime = true;   // the report has not run yet
};
