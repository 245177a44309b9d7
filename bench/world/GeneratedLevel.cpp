/*
 * Builds a large JSON level from nothing but a running actor number, so each run produces the same
 * content. The first call to either public function writes the file and counts its actors; later
 * calls return the stored result. Path and count come from the same static record, so they cannot
 * disagree. Callers that measure time should make the first call before their timed loop.
 */
#include "GeneratedLevel.h"

#include <fstream>
#include <sstream>
#include <string>

namespace
{
// An identity matrix with the translation in its last row. Seed 3 gives 31.5, -9.75 and 3.5; the
// third number is the remainder by 700 with ".5" appended as text.
std::string MatrixText(int seed)
{
    std::ostringstream out;
    out << "[1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, " << seed * 10.5 << ", "
        << seed * -3.25 << ", " << seed % 700 << ".5, 1.0]";
    return out.str();
}

struct WrittenLevel
{
    std::filesystem::path path;
    std::size_t actors = 0;
};

const WrittenLevel& Written()
{
    static const WrittenLevel level = []
    {
        const auto folder = std::filesystem::temp_directory_path() / "kiv_world_bench";
        std::filesystem::create_directories(folder);
        const auto file = folder / "generated_Level.json";
        // Replaces a file left by an earlier run. The stream closes when the lambda returns, so
        // the file is complete before a caller gets its path.
        std::ofstream out(file);
        out << "{\"Actors\": [\n";
        std::size_t written = 0;
        int i = 0;
        // Stops after the actor that reaches 5,242,880 bytes, so the last one is whole and i ends
        // as the number written.
        for (; written < 5u * 1024u * 1024u; ++i)
        {
            std::ostringstream actor;
            actor << (i ? ",\n" : "") << "{\"Name\": \"Actor_" << i << "\", \"Archetype\": \""
                  << (i % 10 == 0 ? "PointLight" : "StaticMeshActor")
                  << "\", \"Transform\": " << MatrixText(i) << ", \"Tags\": [\"tag_" << i % 17
                  << "\", \"static\"], \"Components\": [";
            // Actors 0, 10, 20 and so on are lights; the others get a mesh and a body. Multiples
            // of 7 among those also get a script: 7 and 14 do, 70 does not.
            if (i % 10 == 0)
            {
                actor << "{\"Name\": \"Light\", \"TypeID\": 3, \"Color\": [1.0, 0.8, 0.6, 1.0], "
                         "\"Intensity\": 8.0, "
                         "\"AttenuationRadius\": 1500.0}";
            }
            else
            {
                actor << "{\"Name\": \"Mesh\", \"TypeID\": 1, \"Mesh\": \"SM_Rock_" << i % 40
                      << "\", \"ContentPath\": \"/Game/Models/Rocks/SM_Rock_" << i % 40
                      << "\", \"Materials\": [\"M_Rock.json\", \"M_Moss_Triplanar.json\"]}, "
                      << "{\"Name\": \"Body\", \"TypeID\": -1, \"CustomType\": \"PhysX_C\", \"Transform\": "
                      << MatrixText(i)
                      << ", \"Properties\": [{\"Name\": \"ActorType\", \"Value\": \"Static\"}, "
                      << "{\"Name\": \"PhysicsGeometryType\", \"Value\": \"TriangleMesh\"}, "
                      << "{\"Name\": \"Mesh\", \"Value\": \"StaticMesh'/Game/Models/Rocks/SM_Rock_" << i % 40
                      << ".SM_Rock_" << i % 40
                      << "'\"}, {\"Name\": \"PhysicsMaterial\", \"Value\": \"PM_Stone\"}, "
                      << "{\"Name\": \"UberGraphFrame\", \"Value\": {}}]}";
                if (i % 7 == 0)
                {
                    actor << ", {\"Name\": \"Script\", \"TypeID\": -1, \"CustomType\": \"NodeScript_C\", "
                             "\"Properties\": [{\"Name\": \"ScriptName\", \"Value\": \"Rock.bson\"}]}";
                }
            }
            actor << "]}";
            const std::string text = actor.str();
            out << text;
            written += text.size();
        }
        out << "\n]}\n";
        return WrittenLevel{file, static_cast<std::size_t>(i)};
    }();
    return level;
}
}  // namespace

const std::filesystem::path& GeneratedLevel()
{
    return Written().path;
}

std::size_t GeneratedLevelActors()
{
    return Written().actors;
}
