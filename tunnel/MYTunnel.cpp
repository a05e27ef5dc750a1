/*
 * Fills a tunnel piece once in Start; afterwards Update fades its curtain and removes the piece
 * when the ship has left it behind. Start takes the theme from the ship, and the mode and curtain
 * template from the controller, then lays either a curtain with one obstacle or a row of mines.
 * Templates pass through Usable before they are copied, and a missing one is logged and skipped.
 * The piece's own random choices go through LayoutRange, so their order decides a daily layout.
 * Removal sets the ship's spawn flag, which asks for the next piece.
 */
#include "tunnel/MYTunnel.h"

#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"
#include "session/MYSpawnManager.h"
#include "ship/MYPlayerScript.h"
#include "tunnel/MYObsticleScript.h"

#include <glm/gtc/quaternion.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kRaisedTag = "T2TH2";
constexpr std::string_view kNeverTurnedTag = "T1O1";
// This and the next constant are compared with object names, while the two above are compared with
// tags.
constexpr std::string_view kNotAPart = "1";
constexpr std::string_view kColliders = "Obsticle Colliders";
constexpr float kTurnDegrees = 90.0f;

// The described name of the component's template field at `member`, for log lines.
std::string_view FieldName(const platform::Component& owner, const platform::TemplateRef* member) {
    std::vector<const platform::FieldDesc*> fields;
    owner.Type().AllFields(fields);
    for (const platform::FieldDesc* field : fields) {
        // Compares addresses, not contents, since several fields may name the same template.
        if (field->address(const_cast<platform::Component&>(owner)) == member) {
            return field->name;
        }
    }
    return "template field";
}

// Marks every moving part of an obstacle as turned or not; the collider group and the
// child "1" are not parts.
void MarkParts(platform::GameObject& obstacle, bool turned) {
    for (platform::Transform* child : obstacle.transform().Children()) {
        platform::GameObject& part = child->gameObject();
        if (part.Name() == kNotAPart || part.Name() == kColliders) {
            continue;
        }
        if (auto* script = part.GetComponent<MYObsticleScript>()) {
            script->rotatedObject = turned;
        } else if (!turned) {
            // Warns only in the unturned pass, so an obstacle that AttachObstacle marks twice is
            // not reported twice.
            platform::Log::Warning("MYTunnel: obstacle part \"" + part.Name() + "\" of \"" +
                                   obstacle.Name() + "\" has no MYObsticleScript");
        }
    }
}

} // namespace

void MYTunnel::Describe(platform::TypeBuilder<MYTunnel>& t) {
    t.Field("player", &MYTunnel::player);
    t.Field("gamePlay", &MYTunnel::gamePlay);
    t.Field("t1ob0", &MYTunnel::t1ob0);
    t.Field("t1ob1", &MYTunnel::t1ob1);
    t.Field("t1ob2", &MYTunnel::t1ob2);
    t.Field("t1ob3", &MYTunnel::t1ob3);
    t.Field("t1ob4", &MYTunnel::t1ob4);
    t.Field("t1ob5", &MYTunnel::t1ob5);
    t.Field("t2ob0", &MYTunnel::t2ob0);
    t.Field("t2ob1", &MYTunnel::t2ob1);
    t.Field("t2ob2", &MYTunnel::t2ob2);
    t.Field("t2ob3", &MYTunnel::t2ob3);
    t.Field("t2ob4", &MYTunnel::t2ob4);
    t.Field("t3ob0", &MYTunnel::t3ob0);
    t.Field("t3ob1", &MYTunnel::t3ob1);
    t.Field("t3ob2", &MYTunnel::t3ob2);
    t.Field("t3ob3", &MYTunnel::t3ob3);
    t.Field("t3ob4", &MYTunnel::t3ob4);
    t.Field("t3ob5", &MYTunnel::t3ob5);
    t.Field("mine0", &MYTunnel::mine0);
    t.Field("mine1", &MYTunnel::mine1);
    t.Field("mine2", &MYTunnel::mine2);
    t.Field("currTheme", &MYTunnel::currTheme);
    t.Field("blackShadeObject", &MYTunnel::blackShadeObject);
    t.Field("scenery", &MYTunnel::scenery);
}

// A scenery piece leaves before the lookups and the filling. For the others the order matters: the
// daily source is seeded before anything is drawn, and the theme is read before an obstacle is
// chosen by it.
void MYTunnel::Start() {
    if (scenery) {
        return;
    }
    if (dailyLayout) {
        layout_.Seed(layoutSeed, platform::Random::kDefaultStream);
    }
    player = platform::Find("Player");
    gamePlay = platform::Find("GamePlay");
    ship_ = player ? player->GetComponent<MYPlayerScript>() : nullptr;
    if (!ship_) {
        platform::Log::Warning("MYTunnel: no \"Player\" with MYPlayerScript; piece \"" +
                               gameObject().Name() +
                               "\" takes theme 0 and never asks for the next");
    } else {
        // The theme is copied once, so a later change on the ship does not affect this piece.
        currTheme = ship_->currTheme;
    }
    MYSpawnManager* controller = gamePlay ? gamePlay->GetComponent<MYSpawnManager>() : nullptr;
    if (controller == nullptr) {
        platform::Log::Warning("MYTunnel: no \"GamePlay\" with MYSpawnManager; piece \"" +
                               gameObject().Name() + "\" stays empty");
        return;
    }
    // Every mode other than kModeMine gets a curtain and an obstacle.
    if (controller->currGameMode != MYSpawnManager::kModeMine) {
        FillWithObstacle(controller->blackShadePrefabRef);
    } else {
        FillWithMines();
    }
}

void MYTunnel::Update() {
    platform::GameObject* ship = player.Get();
    if (ship == nullptr) {
        return;
    }
    const glm::vec3 shipPosition = ship->transform().Position();
    // Measured along z only: the piece goes once it lies more than kRemovalDistance behind the
    // ship.
    if (transform().Position().z < shipPosition.z - kRemovalDistance) {
        if (MYPlayerScript* script = ship_.Get()) {
            script->spawn = true;
        }
        platform::Destroy(&gameObject());
    }
    platform::GameObject* curtain = blackShadeObject.Get();
    platform::MeshRenderer* renderer = curtainRenderer_.Get();
    MYPlayerScript* script = ship_.Get();
    if (curtain != nullptr && renderer != nullptr && script != nullptr &&
        curtain->transform().Position().z - shipPosition.z < kFadeDistance) {
        // The fourth colour component grows by speed / kFadeDivisor per second, so a faster ship
        // fades the curtain sooner, and a paused frame adds nothing.
        renderer->material().color.w += script->speed / kFadeDivisor * platform::Time::deltaTime();
    }
}

// Each draw's upper bound is the last index of its array, so the two must change together. Theme 2
// gives the piece at exactly z 0 a fixed obstacle and draws no number for it. An unknown theme
// returns null, which LayObstacle reports.
const platform::TemplateRef* MYTunnel::ChooseObstacle(int32_t theme, float pieceZ) const {
    switch (theme) {
    case 0: {
        const platform::TemplateRef* choices[] = {&t1ob0, &t1ob1, &t1ob2, &t1ob3, &t1ob4, &t1ob5};
        return choices[LayoutRange(0, 5)];
    }
    case 1: {
        const platform::TemplateRef* choices[] = {&t2ob0, &t2ob1, &t2ob2, &t2ob3, &t2ob4};
        return choices[LayoutRange(0, 4)];
    }
    case 2: {
        if (pieceZ == 0.0f) {
            return &t3ob5;
        }
        const platform::TemplateRef* choices[] = {&t3ob0, &t3ob1, &t3ob2, &t3ob3, &t3ob4};
        return choices[LayoutRange(0, 4)];
    }
    default:
        return nullptr;
    }
}

const platform::TemplateRef* MYTunnel::ChooseMine() const {
    const platform::TemplateRef* choices[] = {&mine0, &mine1, &mine2};
    return choices[LayoutRange(0, 2)];
}

// Each call advances the source it uses. In a daily piece, adding, removing or reordering a draw
// therefore changes every later choice made from the same seed.
int32_t MYTunnel::LayoutRange(int32_t lo, int32_t hi) const {
    return (dailyLayout ? layout_ : platform::Random::Shared()).Range(lo, hi);
}

// The field must be the owner's own member, not a copy, because FieldName finds it by address. The
// owner is passed separately since the curtain template belongs to the controller, while obstacles
// and mines belong to the piece.
bool MYTunnel::Usable(const platform::TemplateRef& field, const Component& owner,
                      const char* what) const {
    if (field && field.tmpl->root != nullptr) {
        return true;
    }
    const std::string_view name = FieldName(owner, &field);
    const std::string text = "MYTunnel: no " + std::string(what) + " template in " +
                             owner.gameObject().Name() + "'s " + std::string(name) +
                             "; none is laid";
    MYSpawnManager* controller = gamePlay ? gamePlay->GetComponent<MYSpawnManager>() : nullptr;
    if (controller != nullptr) {
        controller->WarnMissingTemplate(owner.gameObject().Name(), name, text);
    } else {
        platform::Log::Warning(text);
    }
    return false;
}

// Keeps the template root's own position and rotation; the callers then replace the parts of the
// placement they decide. Returns null when no template was chosen or it is not usable.
platform::GameObject* MYTunnel::CopyAtOwnPlacement(const platform::TemplateRef* field,
                                                   const char* what) const {
    if (field == nullptr || !Usable(*field, *this, what)) {
        return nullptr;
    }
    const platform::Transform& own = field->tmpl->root->transform();
    return platform::Instantiate(*field, own.Position(), own.Rotation());
}

void MYTunnel::FillWithObstacle(const platform::TemplateRef& shade) {
    AddCurtain(shade);
    platform::GameObject* obstacle = LayObstacle();
    // The curtain is attached and rises with the piece; the obstacle is not yet.
    RaiseIfTagged();
    if (obstacle != nullptr) {
        AttachObstacle(*obstacle);
    }
}

void MYTunnel::AddCurtain(const platform::TemplateRef& shade) {
    MYSpawnManager* controller = gamePlay ? gamePlay->GetComponent<MYSpawnManager>() : nullptr;
    if (controller == nullptr || !Usable(shade, *controller, "curtain")) {
        return;
    }
    platform::Transform& piece = transform();
    platform::GameObject* curtain = platform::Instantiate(
        shade, piece.Position() + glm::vec3(0.0f, 0.0f, kCurtainOffset), piece.Rotation());
    if (curtain == nullptr) {
        return;
    }
    curtain->transform().SetParent(&piece, true);
    blackShadeObject = curtain;
    platform::MeshRenderer* renderer = curtain->GetComponent<platform::MeshRenderer>();
    if (renderer == nullptr) {
        renderer = curtain->GetComponentInChildren<platform::MeshRenderer>();
    }
    if (renderer == nullptr) {
        platform::Log::Warning("MYTunnel: the curtain has no MeshRenderer; it does not fade");
        return;
    }
    // The own copy is taken now, so the fade frames never allocate.
    renderer->material();
    // Set only when a renderer was found; while it is empty, Update skips the fade.
    curtainRenderer_ = renderer;
}

platform::GameObject* MYTunnel::LayObstacle() {
    const float pieceZ = transform().Position().z;
    const platform::TemplateRef* chosen = ChooseObstacle(currTheme, pieceZ);
    // Checked before copying, so an unknown theme is reported as such and not as a missing
    // template.
    if (currTheme < 0 || currTheme > 2) {
        platform::Log::Warning("MYTunnel: theme " + std::to_string(currTheme) +
                               " has no obstacles; the piece gets none");
        return nullptr;
    }
    platform::GameObject* obstacle = CopyAtOwnPlacement(chosen, "obstacle");
    if (obstacle != nullptr) {
        glm::vec3 position = obstacle->transform().Position();
        // Only z follows the piece; x and y stay as the template has them.
        position.z = pieceZ + kObstacleOffset;
        obstacle->transform().SetPosition(position);
    }
    return obstacle;
}

void MYTunnel::AttachObstacle(platform::GameObject& obstacle) {
    platform::Transform& placement = obstacle.transform();
    placement.SetParent(&transform(), true);
    // Replaces the rotation copied from the template, so the quarter turn below starts from none.
    placement.SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    // Clears the mark on all scripted parts first, so that both early returns leave an unturned
    // obstacle with unturned slides.
    MarkParts(obstacle, false);
    if (obstacle.CompareTag(kNeverTurnedTag)) {
        return;
    }
    // One result in three leaves the obstacle upright; 1 and 2 turn it. A tagged obstacle has
    // already returned and uses up no number.
    if (LayoutRange(0, 2) == 0) {
        return;
    }
    // Parts slide along world axes, so turning the obstacle alone would leave their directions as
    // they were. The mark makes each part turn its own, for example from LEFT to DOWN.
    MarkParts(obstacle, true);
    placement.SetRotation(placement.Rotation() *
                          glm::angleAxis(glm::radians(kTurnDegrees), glm::vec3(0.0f, 0.0f, 1.0f)));
}

void MYTunnel::FillWithMines() {
    platform::Transform& piece = transform();
    const float pieceZ = piece.Position().z;
    // The first piece of a run stays empty, so the run does not open on a mine.
    if (pieceZ != 0.0f) {
        for (int32_t i = 0; i < kMines; ++i) {
            const float z = pieceZ + kMineFirstOffset + kMineSpacing * static_cast<float>(i);
            // Each mine takes its draws in a fixed order: template, x, y, then whether to aim at
            // the ship. They are made even when the copy is null, so a missing template does not
            // shift the mines after it.
            platform::GameObject* mine = CopyAtOwnPlacement(ChooseMine(), "mine");
            // Drawn in separate statements because C++ does not fix the order in which constructor
            // arguments in parentheses are evaluated.
            const int32_t a = LayoutRange(kMineLow, kMineHigh);
            const int32_t b = LayoutRange(kMineLow, kMineHigh);
            glm::vec3 position(static_cast<float>(a), static_cast<float>(b), z);
            // One mine in five on average is put at the ship's x and y as they are now, keeping
            // its own z. The draw stands left of the && so that it happens without a ship too.
            if (LayoutRange(0, 4) == 1 && player) {
                const glm::vec3 shipPosition = player->transform().Position();
                position.x = shipPosition.x;
                position.y = shipPosition.y;
            }
            if (mine != nullptr) {
                mine->transform().SetPosition(position);
                mine->transform().SetParent(&piece, true);
            }
        }
    }
    // Comes after the mines are attached, so they rise with the piece, unlike an obstacle, which
    // is attached after the raise.
    RaiseIfTagged();
}

void MYTunnel::RaiseIfTagged() {
    if (gameObject().CompareTag(kRaisedTag)) {
        transform().Translate(glm::vec3(0.0f, kRaise, 0.0f));
    }
}
