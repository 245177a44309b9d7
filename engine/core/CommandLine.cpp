/*
 * Keeps one argument table for the whole process: Parse builds a table, Set copies it in, and Get
 * looks keys up without inserting them.
 */
#include "engine/core/CommandLine.h"

void CommandLine::Set(const Table& table)
{
    Table& current = GetTable();
    if (&current != &table)
    {
        current = table;
    }
}

CommandLine::Table& CommandLine::GetTable()
{
    static Table table;
    return table;
}

const std::string& CommandLine::Get(const char* key)
{
    // Static because the returned reference must outlive the call.
    static const std::string empty;
    const Table& table = GetTable();
    const auto it = table.find(key);
    return it == table.end() ? empty : it->second;
}

CommandLine::Table CommandLine::Parse(const std::vector<std::string>& arguments)
{
    Table table;
    for (const std::string& argument : arguments)
    {
        const std::size_t equals = argument.find('=');
        if (equals == std::string::npos)
        {
            table[argument] = argument;
        }
        else
        {
            // "a=b=c" stores "b=c" under "a"; "a=" stores an empty value, which Get returns just
            // like an absent key.
            table[argument.substr(0, equals)] = argument.substr(equals + 1);
        }
    }
    return table;
}
