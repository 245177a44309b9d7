#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

namespace CommonUtilities
{
// A keyframe curve over [0, 1]. Key times are stored as integer positions (time * scale, truncated), so
// look-ups are bisections over integers and two times closer than 1/scale share one key.
template <typename T>
class Curve
{
public:
    struct CurveKey
    {
        std::uint32_t position = 0;
        T value{};
    };

    float scale = 100000.0f;
    std::vector<CurveKey> keys;

    // time must lie in [0, 1]; callers clamp. A key at an existing position replaces that key's value.
    bool AddKey(float time, const T& value)
    {
        const auto position = static_cast<std::uint32_t>(time * scale);
        auto it = LowerBound(position);
        if (it != keys.end() && it->position == position)
        {
            it->value = value;
        }
        else
        {
            keys.insert(it, CurveKey{position, value});
        }
        return true;
    }

    void Clear() { keys.clear(); }

    T Evaluate(float t) const
    {
        if (keys.empty())
        {
            return T{};
        }
        const auto b = static_cast<std::uint32_t>(scale * t);
        if (b <= keys.front().position)
        {
            return keys.front().value;
        }
        if (b >= keys.back().position)
        {
            return keys.back().value;
        }
        const auto it = LowerBound(b);
        if (it->position == b)
        {
            return it->value;
        }
        const CurveKey& k = *it;
        const CurveKey& p = *(it - 1);
        const float pt = static_cast<float>(p.position) / scale;
        const float kt = static_cast<float>(k.position) / scale;
        const float f = std::clamp((t - pt) / (kt - pt), 0.0f, 1.0f);
        return p.value + (k.value - p.value) * f;
    }

private:
    typename std::vector<CurveKey>::iterator LowerBound(std::uint32_t position)
    {
        return std::lower_bound(keys.begin(), keys.end(), position,
                                [](const CurveKey& key, std::uint32_t pos) { return key.position < pos; });
    }
    typename std::vector<CurveKey>::const_iterator LowerBound(std::uint32_t position) const
    {
        return std::lower_bound(keys.begin(), keys.end(), position,
                                [](const CurveKey& key, std::uint32_t pos) { return key.position < pos; });
    }
};
}  // namespace CommonUtilities
