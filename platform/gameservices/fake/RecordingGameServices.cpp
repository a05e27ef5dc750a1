/*
 * Stands in for a real service by appending a text line to calls for each request and answering
 * the callback before returning. The line is recorded before the callback runs, so a callback that
 * makes further calls still leaves them in order.
 */
#include "platform/gameservices/fake/RecordingGameServices.h"

#include <cstdio>

namespace platform {

void RecordingGameServices::Authenticate(ServiceCallback done) {
    calls.emplace_back("authenticate");
    authenticated = signInSucceeds;
    if (done) {
        done(authenticated);
    }
}

void RecordingGameServices::ReportScore(int64_t score, std::string_view leaderboard,
                                        ServiceCallback done) {
    calls.push_back("score " + std::string(leaderboard) + " " + std::to_string(score));
    if (done) {
        // Reports succeed only after a successful Authenticate, yet are recorded either way.
        done(authenticated);
    }
}

void RecordingGameServices::ReportProgress(std::string_view achievement, double percent,
                                           ServiceCallback done) {
    char number[32];
    // %g drops trailing zeros: 50.0 is recorded as "50" and 12.5 as "12.5".
    std::snprintf(number, sizeof number, "%g", percent);
    calls.push_back("progress " + std::string(achievement) + " " + number);
    if (done) {
        done(authenticated);
    }
}

std::vector<std::string> RecordingGameServices::CallsStartingWith(std::string_view prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : calls) {
        // substr stops at the end of a line shorter than the prefix, which then simply does not
        // match.
        if (std::string_view(c).substr(0, prefix.size()) == prefix) {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace platform
