/*
 * Draws a random number between two float bounds on each entry, as a float or an integer depending
 * on what the "Value" pin holds at that moment. Integer draws go through DrawUpTo, which keeps
 * them unbiased. Each node owns a generator, seeded once at construction.
 */
#include "engine/script/SGNode_RandomNumber.h"

SGNode_RandomNumber::SGNode_RandomNumber() : generator(std::random_device{}())
{
    AllowedTypes = {std::type_index(typeid(float)), std::type_index(typeid(std::int32_t))};
    AddExecPin("Input", PinDirection::Input);
    AddExecPin("Output", PinDirection::Output);
    AddDataPin<float>("Max", PinDirection::Input);
    AddDataPin<float>("Min", PinDirection::Input);
    AddWildcardPin("Value", PinDirection::Output, AllowedTypes);
}

void SGNode_RandomNumber::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    float maximum = 0.0f;
    float minimum = 0.0f;
    if (!ReadPin("Max", maximum) || !ReadPin("Min", minimum))
    {
        Fail(result, "Could not read input!");
        return;
    }
    ScriptGraphPin& value = GetPinByName("Value");
    if (value.GetValue().Is<float>())
    {
        const std::uint32_t u = generator();
        // The top 24 bits, as many as a float holds exactly, give a fraction from 0 to just under
        // 1. With bounds 10 and 20, a fraction of 0.5 gives 15.
        WritePin(value, minimum + static_cast<float>(u >> 8) * 0x1p-24f * (maximum - minimum));
    }
    else
    {
        // The casts drop the fraction towards zero, and both bounds can be drawn: 1.9 to 6.2 draws
        // 1 to 6.
        const auto low = static_cast<std::int32_t>(minimum);
        const auto high = static_cast<std::int32_t>(maximum);
        // Unsigned, since the distance between two 32-bit integers can exceed the signed range.
        const std::uint32_t range = static_cast<std::uint32_t>(high) - static_cast<std::uint32_t>(low);
        WritePin(value, static_cast<std::int32_t>(static_cast<std::uint32_t>(low) + DrawUpTo(range)));
    }
    ExitOnPin(result, "Output", NodeResultKind::Finished);
}

// Returns a value from 0 to range inclusive by scaling a draw to span and keeping the high half of
// the product.
std::uint32_t SGNode_RandomNumber::DrawUpTo(std::uint32_t range)
{
    const std::uint32_t span = range + 1;
    // The sum wrapped to 0, so all 32-bit values are wanted and a raw draw will do.
    if (span == 0)
    {
        return generator();
    }
    std::uint64_t x = static_cast<std::uint64_t>(generator()) * span;
    auto low = static_cast<std::uint32_t>(x);
    if (low < span)
    {
        // This is 2^32 modulo span, the surplus that would favour some values. For span 6 it is 4,
        // so low halves 0 to 3 are drawn again. It is below span, hence the cheaper test first.
        const std::uint32_t threshold = static_cast<std::uint32_t>(-span) % span;
        while (low < threshold)
        {
            x = static_cast<std::uint64_t>(generator()) * span;
            low = static_cast<std::uint32_t>(x);
        }
    }
    return static_cast<std::uint32_t>(x >> 32);
}
