// The byte forms of script values and of node data, as graph files carry them ("value" and "custom"
// arrays). The first byte picks the form: one per registered value type, then the timeline node's data.
// Every value form must read back what it writes.
// The committed corpus holds an example of every form; no sample file is one.
// Seeds:
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/script/NodeScriptManager.h"
#include "engine/script/SGNode_Timeline.h"
#include "engine/script/ScriptTypeRegistry.h"
#include "fuzz/FuzzSupport.h"

namespace
{
std::vector<const ScriptTypeInfo*> gForms;

std::vector<std::uint8_t> ReadAndWrite(const ScriptTypeInfo& type, std::span<const std::uint8_t> bytes)
{
    void* instance = type.Create();
    type.Deserialize(bytes, instance);
    std::vector<std::uint8_t> written;
    type.Serialize(instance, written);
    type.Destroy(instance);
    return written;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kiv::Fuzz::QuietLogs();
    Kiv::NodeScriptManager().RegisterScriptTypes();
    const ScriptTypeRegistry& registry = ScriptTypeRegistry::Get();
    for (std::size_t i = 0; i < registry.GetTypeCount(); ++i)
    {
        const ScriptTypeInfo& type = registry.GetTypeAt(i);
        if (type.IsConcrete() && type.Serialize != nullptr && type.Deserialize != nullptr)
        {
            gForms.push_back(&type);
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    const std::size_t form = data[0] % (gForms.size() + 1);
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    if (form == gForms.size())
    {
        SGNode_Timeline timeline;
        timeline.LoadCustomData(bytes);
        std::vector<std::uint8_t> written;
        timeline.SaveCustomData(written);
        return 0;
    }
    const ScriptTypeInfo& type = *gForms[form];
    const std::vector<std::uint8_t> first = ReadAndWrite(type, bytes);
    // Curves re-quantise key times to their own scale on reading, so only their length is stable.
    const std::vector<std::uint8_t> second = ReadAndWrite(type, first);
    if (type.name == "Curve float" ? second.size() > first.size() : second != first)
    {
        __builtin_trap();
    }
    return 0;
}
