/*
 * Enters the ship's enumerations and components into the type registry handed in, pairing each C++
 * type with the text name it is known by there. The enumerations go in first and the components
 * follow, with nothing kept in this code between calls.
 */
#include "ship/ShipTypes.h"

#include "platform/scene/TypeRegistry.h"
#include "ship/Autopilot.h"
#include "ship/CameraRig.h"
#include "ship/CrashFeel.h"
#include "ship/JoystickView.h"
#include "ship/MYDeathBhindPlayer.h"
#include "ship/MYDestroyParlicle.h"
#include "ship/MYMyCamera.h"
#include "ship/MYPlayerScript.h"
#include "ship/SpeedStreaks.h"

void RegisterShipTypes(platform::TypeRegistry& registry) {
    // Enumerations first: the ship's description names them.
    registry.Enum<MYPlayerScript::SR_Controller>("SR_Controller", {{"KEYBOARD", 0},
                                                                   {"MOUSE", 1},
                                                                   {"TOUCH", 2},
                                                                   {"TILT", 3},
                                                                   {"JOYSTIC_I", 4},
                                                                   {"JOYSTIC_II", 5}});
    // Names and numbers are copied by hand from the enum in the class, so an enumerator added or
    // renumbered there needs the same change here; LEFT must stay 1 in both places.
    registry.Enum<MYPlayerScript::direction>("direction",
                                             {{"STRAIGHT", 0}, {"LEFT", 1}, {"RIGHT", 2}});
    registry.Enum<MYPlayerScript::accleration>("accleration",
                                               {{"NONE", 0}, {"UP", 1}, {"DOWN", 2}});
    // The text is the key for lookups by name, so renaming a class does not require changing its
    // string, while changing the string breaks whoever looks it up.
    registry.Register<MYPlayerScript>("MYPlayerScript");
    registry.Register<MYMyCamera>("MYMyCamera");
    registry.Register<MYDeathBhindPlayer>("MYDeathBhindPlayer");
    registry.Register<MYDestroyParlicle>("MYDestroyParlicle");
    registry.Register<CameraRig>("CameraRig");
    registry.Register<CrashFeel>("CrashFeel");
    registry.Register<SpeedStreaks>("SpeedStreaks");
    registry.Register<JoystickView>("JoystickView");
    registry.Register<Autopilot>("Autopilot");
}
