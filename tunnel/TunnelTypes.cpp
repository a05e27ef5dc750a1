/*
 * Gives the type registry the names and values of two enumerations, then the names of five
 * component types. The name and number pairs repeat the enums of MYObsticleScript by hand, so a
 * value added or renumbered there must be changed here too.
 */
#include "tunnel/TunnelTypes.h"

#include "platform/scene/TypeRegistry.h"
#include "tunnel/MYMine.h"
#include "tunnel/MYObsticleRandomDoor.h"
#include "tunnel/MYObsticleScript.h"
#include "tunnel/MYTunnel.h"
#include "tunnel/MYTunnelCollider.h"

void RegisterTunnelTypes(platform::TypeRegistry& registry) {
    // Enumerations first: the moving part's description names them.
    registry.Enum<MYObsticleScript::PartDirection>("PartDirection", {{"NONE", 0},
                                                                     {"LEFT", 1},
                                                                     {"RIGHT", 2},
                                                                     {"UP", 3},
                                                                     {"DOWN", 4},
                                                                     {"RANDOM", 5},
                                                                     {"RANDOM_VERTICAL", 6},
                                                                     {"RANDOM_HORIZONTAL", 7}});
    // LEFT and RIGHT must stay 1 and 2, because Spin casts a drawn 1 or 2 straight to
    // PartRotation.
    registry.Enum<MYObsticleScript::PartRotation>(
        "PartRotation", {{"NONE", 0}, {"LEFT", 1}, {"RIGHT", 2}, {"RANDOM_ROTATION", 3}});
    registry.Register<MYTunnel>("MYTunnel");
    registry.Register<MYObsticleScript>("MYObsticleScript");
    registry.Register<MYObsticleRandomDoor>("MYObsticleRandomDoor");
    registry.Register<MYMine>("MYMine");
    registry.Register<MYTunnelCollider>("MYTunnelCollider");
}
