/*
 * Assigns shader varyings their locations and writes them into the SPIRV-Cross compiler as
 * decorations. Place walks the varyings in id order: PreferredLocation turns the semantic into a
 * starting location, ShapeOf measures the room needed, and a Slots table local to the call records
 * what is taken. Whole free locations are tried first, and a partly used one is shared only when
 * no whole run is left. Earlier varyings win, so a final location depends on the set of varyings
 * and its order as well as on the semantic.
 */
#include "platform/gpu/shader/VaryingLayout.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <optional>

namespace Kiv::GpuShader
{
namespace
{

// The shape of one varying, as the locations it takes see it.
struct Shape
{
    uint64_t locations = 1;   // a matrix one per column, a 64-bit vector of three or four components two,
                              // an array each element's
    uint32_t components = 4;  // of a 32-bit scalar or vector, which may share a location; 0 for others
    spvc_basetype base = SPVC_BASETYPE_UNKNOWN;
};

Shape ShapeOf(spvc_compiler compiler, spvc_type_id typeId, bool perVertex)
{
    Shape shape;
    const spvc_type type = spvc_compiler_get_type_handle(compiler, typeId);
    if (type == nullptr)
    {
        // Zero components makes Take claim the whole location, so a varying of unknown type never
        // shares one.
        shape.components = 0;
        return shape;
    }
    const unsigned columns = std::max(1u, spvc_type_get_columns(type));
    const unsigned width = spvc_type_get_bit_width(type);
    shape.locations = columns;
    if (width == 64 && spvc_type_get_vector_size(type) > 2)
    {
        shape.locations *= 2;
    }
    // SPIRV-Cross lists the dimensions from the innermost: the array of vertices is the last.
    unsigned dimensions = spvc_type_get_num_array_dimensions(type);
    if (perVertex && dimensions > 0)
    {
        --dimensions;
    }
    // Stopping once the count passes Locations keeps the product from overflowing, and Whole
    // refuses such a count anyway. Four elements of a 64-bit three-component vector give 1 * 2 * 4
    // = 8 locations.
    for (unsigned i = 0; i < dimensions && shape.locations <= VaryingLayout::Locations; ++i)
    {
        if (spvc_type_array_dimension_is_literal(type, i))
        {
            shape.locations *= std::max<SpvId>(1, spvc_type_get_array_dimension(type, i));
        }
    }
    shape.base = spvc_type_get_basetype(type);
    // The per-vertex dimension is already dropped here, so a 32-bit vector that is an array only
    // over vertices can still share.
    shape.components = columns == 1 && dimensions == 0 && width == 32 ? spvc_type_get_vector_size(type) : 0;
    return shape;
}

// Varyings that share a location must agree on how they are interpolated.
uint32_t Interpolation(spvc_compiler compiler, SpvId id)
{
    uint32_t key = 0;
    for (const SpvDecoration decoration :
         {SpvDecorationFlat, SpvDecorationNoPerspective, SpvDecorationCentroid, SpvDecorationSample})
    {
        // One bit per decoration, flat highest: flat with centroid gives binary 1010, so equal
        // keys mean the same set of decorations.
        key = key << 1 | (spvc_compiler_has_decoration(compiler, id, decoration) ? 1u : 0u);
    }
    return key;
}

// The type and interpolation mean something only once a component is used; Shared skips empty
// slots before comparing them.
struct Slot
{
    uint32_t used = 0;  // components taken, one bit each
    spvc_basetype base = SPVC_BASETYPE_UNKNOWN;
    uint32_t interpolation = 0;
};

class Slots
{
public:
    // The first of `count` locations left whole from `preferred` on (wrapping round), or nothing.
    std::optional<size_t> Whole(size_t preferred, uint64_t count) const
    {
        for (size_t step = 0; step < VaryingLayout::Locations && count <= VaryingLayout::Locations; ++step)
        {
            const size_t first = (preferred + step) % VaryingLayout::Locations;
            // The search wraps round but a run may not: one that would pass the last location is
            // rejected, and the search goes on from the next start.
            bool free = first + count <= VaryingLayout::Locations;
            for (size_t at = first; free && at < first + count; ++at)
            {
                free = slots_[at].used == 0;
            }
            if (free)
            {
                return first;
            }
        }
        return std::nullopt;
    }

    // The first location from `preferred` on whose varyings leave `components` after them, of the same type
    // and interpolation: the location and the first component, or nothing.
    std::optional<std::pair<size_t, uint32_t>> Shared(size_t preferred, const Shape& shape,
                                                      uint32_t interpolation) const
    {
        for (size_t step = 0; step < VaryingLayout::Locations && shape.components > 0; ++step)
        {
            const size_t at = (preferred + step) % VaryingLayout::Locations;
            const Slot& slot = slots_[at];
            // Components are filled from 0 upwards without gaps, so the width of the mask is the
            // first free one. With binary 0011 used, next is 2: two more components fit, three do
            // not.
            const auto next = static_cast<uint32_t>(std::bit_width(slot.used));
            if (slot.used != 0 && slot.used != 0xF && slot.base == shape.base &&
                slot.interpolation == interpolation && next + shape.components <= 4)
            {
                return std::pair(at, next);
            }
        }
        return std::nullopt;
    }

    // The caller must pass a place found by Whole or Shared, as the range is not checked here. Two
    // components placed at component 2 set the mask to binary 1100; a shape with 0 components sets
    // all four bits in each of its locations.
    void Take(size_t location, uint32_t component, const Shape& shape, uint32_t interpolation)
    {
        const uint32_t mask = shape.components == 0 ? 0xFu : ((1u << shape.components) - 1) << component;
        for (size_t at = location; at < location + shape.locations; ++at)
        {
            slots_[at].used |= mask;
            slots_[at].base = shape.base;
            slots_[at].interpolation = interpolation;
        }
    }

private:
    std::array<Slot, VaryingLayout::Locations> slots_{};
};

}  // namespace

// Upper-casing makes semantics compare without regard to case. "texcoord12" gives "TEXCOORD" and
// 12, a semantic without digits gets index 0, and a number too large for 32 bits gives UINT32_MAX.
void VaryingLayout::SplitSemantic(const std::string& semantic, std::string* name, uint32_t* index)
{
    std::string upper;
    for (char c : semantic)
    {
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    size_t digits = upper.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(upper[digits - 1])))
    {
        --digits;
    }
    *name = upper.substr(0, digits);
    *index = 0;
    if (digits < upper.size() &&
        std::from_chars(upper.data() + digits, upper.data() + upper.size(), *index).ec != std::errc{})
    {
        *index = UINT32_MAX;
    }
}

std::string VaryingLayout::SemanticOf(spvc_compiler compiler, SpvId id)
{
    const char* semantic = spvc_compiler_get_decoration_string(compiler, id, SpvDecorationUserSemantic);
    return semantic ? semantic : "";
}

int VaryingLayout::PreferredLocation(const std::string& semantic)
{
    std::string name;
    uint32_t index = 0;
    SplitSemantic(semantic, &name, &index);
    // Place skips varyings that get -1, so system values receive no location here.
    if (name.empty() || name.starts_with("SV_"))
    {
        return -1;
    }
    if (name == "TEXCOORD" && index < Locations)
    {
        return static_cast<int>(index);
    }
    if (name == "COLOR" && index < 2)
    {
        return 16 + static_cast<int>(index);
    }
    // Only index 0 has these fixed places; NORMAL1, like COLOR2, goes on to the hash.
    if (index == 0)
    {
        if (name == "NORMAL")
        {
            return 18;
        }
        if (name == "TANGENT")
        {
            return 19;
        }
        if (name == "BINORMAL")
        {
            return 20;
        }
        if (name == "POSITION")
        {
            return 21;
        }
    }
    // FNV-1a over the name, then the index mixed in as one word, gives a repeatable start from 22
    // to 29. Different semantics may start at the same place; Slots then moves the later one on.
    uint32_t hash = 2166136261u;
    for (char c : name)
    {
        hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    }
    hash = (hash ^ index) * 16777619u;
    return 22 + static_cast<int>(hash % 8);
}

bool VaryingLayout::Place(spvc_compiler compiler, std::vector<spvc_reflected_resource> varyings,
                          bool perVertex, std::string* error)
{
    // In declaration order, which is the order of their ids.
    std::sort(varyings.begin(), varyings.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    Slots slots;
    for (const spvc_reflected_resource& varying : varyings)
    {
        const std::string semantic = SemanticOf(compiler, varying.id);
        const int preferred = PreferredLocation(semantic);
        if (preferred < 0)
        {
            continue;
        }
        const Shape shape = ShapeOf(compiler, varying.type_id, perVertex);
        const uint32_t interpolation = Interpolation(compiler, varying.id);
        std::optional<std::pair<size_t, uint32_t>> place;
        // A two-element float4 array at TEXCOORD3 takes 3 and 4, so a TEXCOORD4 with a higher id
        // starts at 4, finds it used and moves to 5 if that is free.
        if (const std::optional<size_t> whole = slots.Whole(static_cast<size_t>(preferred), shape.locations))
        {
            place = std::pair(*whole, 0u);
        }
        else
        {
            place = slots.Shared(static_cast<size_t>(preferred), shape, interpolation);
        }
        if (!place)
        {
            *error = "semantic " + semantic +
                     " finds no free varying location: the varyings take more than " +
                     std::to_string(Locations);
            // Varyings placed before the failing one keep the decorations already set on the
            // compiler.
            return false;
        }
        slots.Take(place->first, place->second, shape, interpolation);
        spvc_compiler_set_decoration(compiler, varying.id, SpvDecorationLocation,
                                     static_cast<unsigned>(place->first));
        // Component 0 is what SPIR-V assumes without the decoration, so only a varying placed
        // behind another needs it.
        if (place->second != 0)
        {
            spvc_compiler_set_decoration(compiler, varying.id, SpvDecorationComponent, place->second);
        }
    }
    return true;
}

}  // namespace Kiv::GpuShader
