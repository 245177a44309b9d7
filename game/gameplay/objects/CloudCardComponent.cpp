#include "game/gameplay/objects/CloudCardComponent.h"

#include <cmath>
#include <numbers>
#include <random>
#include <string>

#include "engine/core/ServiceRegistry.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "game/gameplay/ai/AIRandom.h"
#include "game/gameplay/camera/CameraMath.h"

namespace
{
constexpr float TwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float DegreesToRadians = std::numbers::pi_v<float> / 180.0f;

CloudLayers sharedLayers{};
}  // namespace

CloudCardComponent::CloudCardComponent(Actor* owner) : Component(owner)
{
    static const std::string LayerTags[] = {"layer1", "layer2", "layer3", "layer4", "layer5", "layer6"};
    bool found = false;
    for (std::int32_t i = 0; i < 6 && !found; ++i)
    {
        if (owner->HasTag(LayerTags[i]))
        {
            layerIndex = i;
            found = true;
        }
    }
    if (!found)
    {
        owner->SetActive(false);
    }
    angle = DrawStartAngle();
}

CloudCardComponent::~CloudCardComponent() = default;

float CloudCardComponent::DrawStartAngle()
{
    // Scaled by RAND_MAX, not by a 15-bit range: on a generator with a wider range the angle would grow far
    // beyond one turn, where one subtraction of a turn never brings it back and a frame's step is below the
    // float spacing, so the cards would stand still.
    // From the game's own seeded source rather than rand(), whose shared state other libraries' threads
    // also draw from: a run with a fixed seed then starts every card at the same angle.
    std::mt19937 generator(AIRandom::NextSeed());
    return std::uniform_real_distribution<float>(0.0f, TwoPi)(generator);
}

void CloudCardComponent::CulledUpdate(float deltaSeconds)
{
    Component::CulledUpdate(deltaSeconds);
    Update(deltaSeconds);
}

void CloudCardComponent::Update(float deltaSeconds)
{
    if (player == nullptr)
    {
        const auto* provider = Kiv::ServiceRegistry::Get<Kiv::SceneProvider>();
        if (provider == nullptr || provider->scene == nullptr)
        {
            return;
        }
        static const std::string PlayerTag = "player";
        const std::vector<Actor*>* players = provider->scene->FindTagList(PlayerTag);
        if (players == nullptr || players->empty())
        {
            owner->SetActive(false);
            return;
        }
        player = players->front();
    }
    const CloudLayer& layer = sharedLayers[static_cast<std::size_t>(layerIndex)];
    angle += layer.speed * DegreesToRadians * deltaSeconds;
    if (angle > TwoPi)
    {
        angle -= TwoPi;
    }
    const CommonUtilities::Vector3<float> centre = player->transform.GetPosition();
    owner->transform.SetPosition({centre.x + std::cos(angle) * layer.distance, layer.height,
                                  centre.z + std::sin(angle) * layer.distance});
    CameraMath::LookAt(owner->transform, {centre.x, layer.height, centre.z});
}

void CloudCardComponent::SetCloudLayers(const CloudLayers& layers)
{
    sharedLayers = layers;
}

CloudLayers CloudCardComponent::GetCloudLayers()
{
    return sharedLayers;
}
