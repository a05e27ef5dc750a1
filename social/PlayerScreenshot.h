#pragma once
// The Help screen's "Save a screenshot": the screen as the player sees it, saved as
// "Skyreach-YYYY-MM-DD-HHMMSS.png" (local time) in the user's pictures folder (the data
// folder when there is none), and a short notice with the file's place on `notice` for a few
// seconds. A second picture in the same second gets "-2", "-3" ... rather than replacing the
// first. The share capture (MYFacebookmanager) and the V key's files are apart from these.

#include "platform/device/Calendar.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/time/Routine.h"
#include "platform/ui/Text.h"

#include <string>

class PlayerScreenshot : public platform::Component {
public:
    platform::Ref<platform::Text> notice;
    float noticeSeconds = 4.0f;

    static void Describe(platform::TypeBuilder<PlayerScreenshot>& t);

    void Save();

    // "Skyreach-2027-01-03-161302.png" for that moment.
    static std::string FileName(const platform::LocalDateTime& at);

private:
    platform::Routine SaveAfterTheFrame();
    void Tell(const std::string& text);

    platform::RoutineHandle hideNotice_;
};
