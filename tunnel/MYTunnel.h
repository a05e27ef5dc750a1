#pragma once
// A tunnel piece, laid by the session controller every 65 units along z. When it starts it
// fills itself for the game mode and theme: in Survival and Pro a fading curtain and one
// obstacle in its middle, in Mine mode seven floating mines (none in the first piece of a
// run). Every frame it fades its curtain as the ship comes near, and once it is more than 35
// units behind the ship it raises the ship's spawn flag and removes itself with everything
// attached to it.

#include "platform/random/Random.h"
#include "platform/scene/Component.h"
#include "platform/scene/FieldTypes.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeRegistry.h"

#include <cstdint>

namespace platform {
class MeshRenderer;
} // namespace platform

class MYPlayerScript;

class MYTunnel : public platform::Component {
public:
    // Fields, in declaration order.
    platform::Ref<platform::GameObject> player;
    platform::Ref<platform::GameObject> gamePlay;
    platform::TemplateRef t1ob0;
    platform::TemplateRef t1ob1;
    platform::TemplateRef t1ob2;
    platform::TemplateRef t1ob3;
    platform::TemplateRef t1ob4;
    platform::TemplateRef t1ob5;
    platform::TemplateRef t2ob0;
    platform::TemplateRef t2ob1;
    platform::TemplateRef t2ob2;
    platform::TemplateRef t2ob3;
    platform::TemplateRef t2ob4;
    platform::TemplateRef t3ob0;
    platform::TemplateRef t3ob1;
    platform::TemplateRef t3ob2;
    platform::TemplateRef t3ob3;
    platform::TemplateRef t3ob4;
    platform::TemplateRef t3ob5; // only for the first piece of a run
    platform::TemplateRef mine0;
    platform::TemplateRef mine1;
    platform::TemplateRef mine2;
    int32_t currTheme = 0;
    platform::Ref<platform::GameObject> blackShadeObject;
    // A piece laid as scenery behind the main menu: no obstacles, mines or curtain, and it
    // never asks for the next piece. Set by the layer before the piece's first frame.
    bool scenery = false;
    // A piece of the daily tunnel: every choice it and its obstacle make comes from a source
    // of its own, seeded by the layer from the day and the piece's place in the run, so the
    // layout never depends on how the ship flew or what else drew numbers meanwhile. Set by
    // the layer before the piece's first frame; otherwise the shared source is used.
    bool dailyLayout = false;
    uint64_t layoutSeed = 0;

    static constexpr float kCurtainOffset = 32.0f;
    static constexpr float kObstacleOffset = 32.3f;
    static constexpr float kRaise = 5.0f;
    static constexpr int32_t kMines = 7;
    static constexpr float kMineFirstOffset = -30.0f;
    static constexpr float kMineSpacing = 10.0f;
    static constexpr int32_t kMineLow = -6;
    static constexpr int32_t kMineHigh = 5;
    static constexpr float kRemovalDistance = 35.0f;
    static constexpr float kFadeDistance = 90.0f;
    static constexpr float kFadeDivisor = -1000.0f;

    static void Describe(platform::TypeBuilder<MYTunnel>& t);

    // Finds the ship and the controller, takes the ship's theme and fills the piece.
    void Start() override;
    // Removal once more than 35 units behind the ship, and the curtain's fade.
    void Update() override;

    // The obstacle field for a theme and piece z (one draw, or none for theme 2 at z 0);
    // null for an unknown theme.
    const platform::TemplateRef* ChooseObstacle(int32_t theme, float pieceZ) const;
    // One of the three mine fields, by one draw.
    const platform::TemplateRef* ChooseMine() const;
    // A uniform draw in [lo, hi] for this piece's layout: its own source in the daily tunnel,
    // the shared one otherwise.
    int32_t LayoutRange(int32_t lo, int32_t hi) const;

private:
    // Survival and Pro: curtain, obstacle, raise, attachment and the turn.
    void FillWithObstacle(const platform::TemplateRef& shade);
    // The curtain 32 units into the piece, attached, with its own material for the fade.
    void AddCurtain(const platform::TemplateRef& shade);
    // The theme's obstacle at its template's x and y, 32.3 units into the piece; not attached.
    platform::GameObject* LayObstacle();
    // Attaches the obstacle unturned, marks its parts, and turns it in two of three pieces
    // unless it is tagged "T1O1".
    void AttachObstacle(platform::GameObject& obstacle);
    // Mine mode: seven mines along the piece, then the raise.
    void FillWithMines();
    // Raises a "T2TH2" piece by 5 in y.
    void RaiseIfTagged();
    // Whether the template in `field` of `owner` can be copied; an empty one is reported
    // (once per owner and field in a run, by the controller) as `what`.
    bool Usable(const platform::TemplateRef& field, const Component& owner, const char* what) const;
    // A copy of one of this piece's templates at the template's own placement; null when
    // the field is empty.
    platform::GameObject* CopyAtOwnPlacement(const platform::TemplateRef* field,
                                             const char* what) const;

    platform::Ref<MYPlayerScript> ship_;
    platform::Ref<platform::MeshRenderer> curtainRenderer_;
    mutable platform::Random layout_;
};
