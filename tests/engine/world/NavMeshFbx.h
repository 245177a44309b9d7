#pragma once
#include <array>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// A navigation mesh as an ASCII FBX file of one mesh node: the points (file axes, Y up) and the polygons
// as indices into them, written the way the level build writes navigation meshes.
inline void WriteNavMeshFbx(const std::filesystem::path& path,
                            const std::vector<std::array<float, 3>>& points,
                            const std::vector<std::vector<std::uint32_t>>& polygons)
{
    std::ostringstream vertices;
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        vertices << (i == 0 ? "" : ",") << points[i][0] << ',' << points[i][1] << ',' << points[i][2];
    }
    std::ostringstream indices;
    std::size_t count = 0;
    for (const std::vector<std::uint32_t>& polygon : polygons)
    {
        for (std::size_t i = 0; i < polygon.size(); ++i)
        {
            // The last corner of a polygon is written as -(index + 1).
            const long long index =
                i + 1 == polygon.size() ? -static_cast<long long>(polygon[i]) - 1 : polygon[i];
            indices << (count == 0 ? "" : ",") << index;
            ++count;
        }
    }
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        << "; FBX 7.4.0 project file\n"
           "FBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 7400\n}\n"
           "Objects:  {\n\tModel: 1001, \"Model::NavMesh\", \"Mesh\" {\n\t\tVersion: 232\n\t}\n"
           "\tGeometry: 1002, \"Geometry::NavMesh\", \"Mesh\" {\n\t\tVertices: *"
        << points.size() * 3 << " {\n\t\t\ta: " << vertices.str() << "\n\t\t}\n\t\tPolygonVertexIndex: *"
        << count << " {\n\t\t\ta: " << indices.str()
        << "\n\t\t}\n\t\tGeometryVersion: 124\n\t}\n}\n"
           "Connections:  {\n\tC: \"OO\",1001,0\n\tC: \"OO\",1002,1001\n}\n";
}

// The hostile mesh of zero-area quads: every corner of every quad at the origin, so that welding makes one
// point of them all.
inline void WriteQuadsAtOnePoint(const std::filesystem::path& path, std::uint32_t quads)
{
    std::vector<std::vector<std::uint32_t>> polygons;
    for (std::uint32_t q = 0; q < quads; ++q)
    {
        polygons.push_back({4 * q, 4 * q + 1, 4 * q + 2, 4 * q + 3});
    }
    WriteNavMeshFbx(path, std::vector<std::array<float, 3>>(4 * static_cast<std::size_t>(quads), {0, 0, 0}),
                    polygons);
}

// Flat floors of cells x cells square polygons, 100 apart, each its own ASCII FBX mesh node written as
// WriteNavMeshFbx writes one (the first named NavMesh, floor k NavMesh<k>, 100 * k above the first); written
// directly, so that a floor of a million triangles takes a moment even in a sanitizer build.
inline void WriteNavMeshGridFbx(const std::filesystem::path& path, std::uint32_t cells,
                                std::uint32_t floors = 1)
{
    std::string text;
    const auto number = [&text](long long value)
    {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
        text.append(digits, end);
    };
    const std::uint32_t side = cells + 1;
    text +=
        "; FBX 7.4.0 project file\n"
        "FBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 7400\n}\n"
        "Objects:  {\n";
    for (std::uint32_t floor = 0; floor < floors; ++floor)
    {
        const long long model = 1001 + 2LL * floor;
        text += "\tModel: ";
        number(model);
        const std::string name = floor == 0 ? "NavMesh" : "NavMesh" + std::to_string(floor);
        text += ", \"Model::" + name + "\", \"Mesh\" {\n\t\tVersion: 232\n\t}\n\tGeometry: ";
        number(model + 1);
        text += ", \"Geometry::" + name + "\", \"Mesh\" {\n\t\tVertices: *";
        number(3LL * side * side);
        text += " {\n\t\t\ta: ";
        for (std::uint32_t z = 0; z < side; ++z)
        {
            for (std::uint32_t x = 0; x < side; ++x)
            {
                text += z + x == 0 ? "" : ",";
                number(100LL * x);
                text += ',';
                number(100LL * floor);
                text += ',';
                number(100LL * z);
            }
        }
        text += "\n\t\t}\n\t\tPolygonVertexIndex: *";
        number(4LL * cells * cells);
        text += " {\n\t\t\ta: ";
        for (std::uint32_t z = 0; z < cells; ++z)
        {
            for (std::uint32_t x = 0; x < cells; ++x)
            {
                // Turning as WriteNavMeshFbx's floors do; the last corner written as -(index + 1).
                const long long corner = static_cast<long long>(z) * side + x;
                text += z + x == 0 ? "" : ",";
                number(corner);
                text += ',';
                number(corner + 1);
                text += ',';
                number(corner + side + 1);
                text += ',';
                number(-(corner + side) - 1);
            }
        }
        text += "\n\t\t}\n\t\tGeometryVersion: 124\n\t}\n";
    }
    text += "}\nConnections:  {\n";
    for (std::uint32_t floor = 0; floor < floors; ++floor)
    {
        const long long model = 1001 + 2LL * floor;
        text += "\tC: \"OO\",";
        number(model);
        text += ",0\n\tC: \"OO\",";
        number(model + 1);
        text += ',';
        number(model);
        text += '\n';
    }
    text += "}\n";
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}
