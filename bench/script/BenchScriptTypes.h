#pragma once
#include "engine/script/NodeScriptManager.h"

// The game's registration of every script type, once per benchmark program.
inline void RegisterBenchScriptTypes()
{
    static const bool once = []
    {
        Kiv::NodeScriptManager().RegisterScriptTypes();
        return true;
    }();
    (void)once;
}
