/*
 * Evaluates node transforms of a scene and converts its geometry to the engine's units and axes.
 * The conversions rewrite mesh sections and skin clusters in place, but leave node matrices and
 * animation keys in file space; they only accumulate a unit factor and an axis matrix. Each
 * evaluated local transform passes through ConvertMatrix, which applies that accumulated state, so
 * meshes and nodes stay in the same space whenever a conversion runs. Animation is sampled from
 * the first take only. Triangulation and tangent generation work on sections alone and don't touch
 * nodes.
 */
#include "platform/fbx/FbxScene.h"

#include <algorithm>
#include <cmath>

namespace Kiv::Fbx
{
namespace
{
// Needs at least one key, and keys sorted by time. With keys at 0, 10 and 20, time 15 gives index
// 1 and blend 0.5.
template <typename Key>
std::pair<std::size_t, double> FindSpan(const std::vector<Key>& keys, double time)
{
    // Index of the last key at or before the time, and the blend towards the next key.
    if (time <= keys.front().time)
    {
        return {0, 0.0};
    }
    // The end returns a blend of zero, which tells the samplers not to read keys[index + 1], as
    // there is no such key. A single key is always caught by one of the two early returns.
    if (time >= keys.back().time)
    {
        return {keys.size() - 1, 0.0};
    }
    // upper_bound finds the first key strictly later than the time, so among keys sharing one time
    // the last one wins.
    const auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                       [](double t, const Key& key) { return t < key.time; });
    const std::size_t index = static_cast<std::size_t>(next - keys.begin()) - 1;
    const double span = keys[index + 1].time - keys[index].time;
    return {index, span > 0.0 ? (time - keys[index].time) / span : 0.0};
}

std::array<double, 3> SampleVector(const std::vector<VectorKey>& keys, double time)
{
    const auto [index, blend] = FindSpan(keys, time);
    if (blend == 0.0)
    {
        return keys[index].value;
    }
    const auto& a = keys[index].value;
    const auto& b = keys[index + 1].value;
    return {a[0] + (b[0] - a[0]) * blend, a[1] + (b[1] - a[1]) * blend, a[2] + (b[2] - a[2]) * blend};
}

// Spherical interpolation between two quaternion keys. Exactly on a key, or outside the keyed
// range, the stored value comes back as it is, without being normalised.
std::array<double, 4> SampleRotation(const std::vector<RotationKey>& keys, double time)
{
    const auto [index, blend] = FindSpan(keys, time);
    if (blend == 0.0)
    {
        return keys[index].value;
    }
    const auto& a = keys[index].value;
    auto b = keys[index + 1].value;
    double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    // q and -q are the same rotation; negating one end makes the blend take the shorter way round.
    if (dot < 0.0)
    {
        dot = -dot;
        for (double& v : b)
        {
            v = -v;
        }
    }
    double wa = 1.0 - blend, wb = blend;
    // Near-equal keys keep the linear weights, since sin(angle) goes to zero and the division
    // would lose precision; it also keeps acos away from a dot rounded above 1. For dot 0 and
    // blend 0.5 the angle is a quarter turn and both weights are about 0.707.
    if (dot < 0.9995)
    {
        const double angle = std::acos(dot);
        const double s = std::sin(angle);
        wa = std::sin((1.0 - blend) * angle) / s;
        wb = std::sin(blend * angle) / s;
    }
    std::array<double, 4> q{a[0] * wa + b[0] * wb, a[1] * wa + b[1] * wb, a[2] * wa + b[2] * wb,
                            a[3] * wa + b[3] * wb};
    // Linear weights cut the chord and leave the result slightly shorter than 1, so the length is
    // restored here.
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (length > 0.0)
    {
        for (double& v : q)
        {
            v /= length;
        }
    }
    return q;
}

// Vectors are rows multiplied from the left, and only the 3x3 part is used. Row 3 and w play no
// part, which lets positions and directions share this function.
void ApplyToVectors(std::vector<Vector4>& vectors, const Matrix& s)
{
    for (Vector4& v : vectors)
    {
        // All three sums must be taken before v is written, as each reads the old x, y and z.
        const double x = v.x * s.m[0][0] + v.y * s.m[1][0] + v.z * s.m[2][0];
        const double y = v.x * s.m[0][1] + v.y * s.m[1][1] + v.z * s.m[2][1];
        const double z = v.x * s.m[0][2] + v.y * s.m[1][2] + v.z * s.m[2][2];
        v.x = x;
        v.y = y;
        v.z = z;
    }
}

void ScaleTranslation(Matrix& matrix, double factor)
{
    matrix.m[3][0] *= factor;
    matrix.m[3][1] *= factor;
    matrix.m[3][2] *= factor;
}

}  // namespace

// Counts up to the first empty set, so sets must be filled without gaps: with only sets 0 and 2
// filled the result is 1.
std::size_t MeshSection::UvSetCount() const
{
    std::size_t count = 0;
    while (count < uvSets.size() && !uvSets[count].empty())
    {
        ++count;
    }
    return count;
}

std::size_t MeshSection::ColourSetCount() const
{
    std::size_t count = 0;
    while (count < colourSets.size() && !colourSets[count].empty())
    {
        ++count;
    }
    return count;
}

// The pointer refers into channels and holds only until that container changes; null means the
// material has no such channel.
const TextureRef* Material::FindChannel(std::string_view property) const
{
    for (const auto& [name, texture] : channels)
    {
        if (name == property)
        {
            return &texture;
        }
    }
    return nullptr;
}

void Scene::Clear()
{
    *this = Scene{};
}

// With duplicate names the lowest index wins; -1 means not found.
int Scene::FindNodeByName(std::string_view name) const
{
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        if (nodes[i].name == name)
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Takes a matrix in file space and must be applied just once to it. The product reads left to
// right for row vectors: engine axes back to file axes, the transform, then to engine axes again.
Matrix Scene::ConvertMatrix(const Matrix& raw) const
{
    Matrix scaled = raw;
    ScaleTranslation(scaled, unitFactor_);
    if (!axisConverted_)
    {
        return scaled;
    }
    return axisInverse_ * scaled * axis_;
}

// The node index isn't checked. The node's channel number indexes the channels of the first take,
// and a node without one, or a scene without takes, uses its stored local matrix.
Matrix Scene::EvaluateLocalTransform(int node, double seconds) const
{
    const Node& n = nodes[static_cast<std::size_t>(node)];
    if (n.channel < 0 || takes.empty())
    {
        return ConvertMatrix(n.local);
    }
    const Take& take = takes.front();
    const Channel& channel = take.channels[static_cast<std::size_t>(n.channel)];
    // Key times are in ticks: at 30 ticks per second, 0.5 seconds samples at 15.
    const double ticks = seconds * take.ticksPerSecond;
    // A channel without keys of a kind keeps the rest pose's part.
    std::array<double, 3> translation{n.local.m[3][0], n.local.m[3][1], n.local.m[3][2]};
    if (!channel.positions.empty())
    {
        translation = SampleVector(channel.positions, ticks);
    }
    std::array<double, 4> rotation{1.0, 0.0, 0.0, 0.0};
    if (!channel.rotations.empty())
    {
        rotation = SampleRotation(channel.rotations, ticks);
    }
    std::array<double, 3> scaling{1.0, 1.0, 1.0};
    if (!channel.scalings.empty())
    {
        scaling = SampleVector(channel.scalings, ticks);
    }
    return ConvertMatrix(Matrix::FromTranslationRotationScaling(translation, rotation, scaling));
}

// Multiplies from the node up to its root, child on the left as row vectors require. Converting
// each local matrix separately is sound, because the inverse axis matrix and axis matrix between
// neighbours cancel out. The parent chain must end in a negative index, or the loop doesn't stop.
Matrix Scene::EvaluateGlobalTransform(int node, double seconds) const
{
    Matrix global = EvaluateLocalTransform(node, seconds);
    for (int parent = nodes[static_cast<std::size_t>(node)].parent; parent >= 0;
         parent = nodes[static_cast<std::size_t>(parent)].parent)
    {
        global = global * EvaluateLocalTransform(parent, seconds);
    }
    return global;
}

void Scene::ConvertUnits(double factor)
{
    // Calls compound: 100 followed by 0.01 leaves a factor of 1.
    unitFactor_ *= factor;
    for (MeshSection& section : sections)
    {
        for (Vector4& p : section.positions)
        {
            p.x *= factor;
            p.y *= factor;
            p.z *= factor;
        }
        for (SkinCluster& cluster : section.clusters)
        {
            // A uniform change of unit leaves rotation and scale as they are, so only the
            // translation row needs the factor. Normals and tangents are directions and are
            // skipped for the same reason.
            ScaleTranslation(cluster.meshRelativeToLink, factor);
        }
    }
}

Matrix Scene::AxisConversion(const GlobalSettings& s)
{
    // Each file axis goes to the engine axis of its role: the coordinate (right) axis to X, the up axis to
    // Y, and the front axis, which points towards the viewer, to -Z.
    Matrix result;
    // Zeroes every entry first, as only one entry per row is set below.
    result.m = {};
    result.m[3][3] = 1.0;
    const auto valid = [](int axis) { return axis >= 0 && axis <= 2; };
    // Each file axis must have exactly one role; otherwise two roles would share a row and the
    // matrix couldn't be inverted.
    if (!valid(s.coordAxis) || !valid(s.upAxis) || !valid(s.frontAxis) || s.coordAxis == s.upAxis ||
        s.coordAxis == s.frontAxis || s.upAxis == s.frontAxis)
    {
        return Matrix{};
    }
    // Rows are file axes, columns engine axes. With right axis 0, up axis 2 and front axis 1 of
    // sign -1, the file point (1, 2, 3) becomes (1, 3, 2).
    result.m[s.coordAxis][0] = s.coordAxisSign < 0 ? -1.0 : 1.0;
    result.m[s.upAxis][1] = s.upAxisSign < 0 ? -1.0 : 1.0;
    result.m[s.frontAxis][2] = s.frontAxisSign < 0 ? 1.0 : -1.0;
    return result;
}

void Scene::ConvertAxesToEngine()
{
    const Matrix s = AxisConversion(settings);
    bool identity = true;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            // Exact comparison is fine here, as AxisConversion writes its entries as plain
            // constants, not computed values.
            identity = identity && s.m[r][c] == (r == c ? 1.0 : 0.0);
        }
    }
    if (identity)
    {
        return;
    }
    // A signed permutation matrix is orthogonal, so its transpose is its inverse.
    const Matrix sInverse = s.Transpose();
    for (MeshSection& section : sections)
    {
        ApplyToVectors(section.positions, s);
        ApplyToVectors(section.normals, s);
        ApplyToVectors(section.tangents, s);
        ApplyToVectors(section.binormals, s);
        for (SkinCluster& cluster : section.clusters)
        {
            cluster.meshRelativeToLink = sInverse * cluster.meshRelativeToLink * s;
        }
    }
    // The earlier conversion stays on the left, since row vectors meet it first.
    axis_ = axisConverted_ ? axis_ * s : s;
    axisInverse_ = axis_.Transpose();
    axisConverted_ = true;
    // Later conversions start from the engine's axes.
    settings.coordAxis = 0;
    settings.coordAxisSign = 1;
    settings.upAxis = 1;
    settings.upAxisSign = 1;
    // The front sign -1 gives +1 for Z in AxisConversion, so these settings yield the identity and
    // a repeated call returns early.
    settings.frontAxis = 2;
    settings.frontAxisSign = -1;
}

// Splits polygons into fans around their first corner. Sections with no polygon above three
// corners are left alone, including any smaller polygons; in a rewritten section polygons under
// three corners are dropped, so polygon indices change.
bool Scene::Triangulate()
{
    for (MeshSection& section : sections)
    {
        bool needed = false;
        for (std::size_t p = 0; p < section.PolygonCount() && !needed; ++p)
        {
            needed = section.PolygonSize(p) > 3;
        }
        if (!needed)
        {
            continue;
        }
        std::vector<std::uint32_t> offsets{0};
        std::vector<std::uint32_t> vertices;
        vertices.reserve(section.polygonVertices.size() * 2);
        for (std::size_t p = 0; p < section.PolygonCount(); ++p)
        {
            const std::uint32_t begin = section.polygonOffsets[p];
            const std::uint32_t size = section.PolygonSize(p);
            if (size < 3)
            {
                continue;
            }
            // A polygon of n corners gives n - 2 triangles: corners 0 to 3 become (0, 1, 2) and
            // (0, 2, 3).
            for (std::uint32_t i = 1; i + 1 < size; ++i)
            {
                vertices.push_back(section.polygonVertices[begin]);
                vertices.push_back(section.polygonVertices[begin + i]);
                vertices.push_back(section.polygonVertices[begin + i + 1]);
                offsets.push_back(static_cast<std::uint32_t>(vertices.size()));
            }
        }
        section.polygonOffsets = std::move(offsets);
        section.polygonVertices = std::move(vertices);
    }
    return true;
}

// Needs one normal and one first-set UV per position; otherwise it returns false and leaves the
// section unchanged. Larger polygons are fanned on the fly, so triangulating first isn't required.
bool Scene::GenerateTangents(MeshSection& section)
{
    const std::size_t count = section.positions.size();
    if (section.normals.size() != count || section.uvSets[0].size() != count || count == 0)
    {
        return false;
    }
    std::vector<Vector4> tangents(count);
    std::vector<Vector4> binormals(count);
    for (std::size_t p = 0; p < section.PolygonCount(); ++p)
    {
        const std::uint32_t begin = section.polygonOffsets[p];
        // Written as i + 1 < size because the size is unsigned, and size - 2 would wrap for tiny
        // polygons.
        for (std::uint32_t i = 1; i + 1 < section.PolygonSize(p); ++i)
        {
            const std::uint32_t corner[3] = {section.polygonVertices[begin],
                                             section.polygonVertices[begin + i],
                                             section.polygonVertices[begin + i + 1]};
            const Vector4& p0 = section.positions[corner[0]];
            const Vector4& p1 = section.positions[corner[1]];
            const Vector4& p2 = section.positions[corner[2]];
            const auto& t0 = section.uvSets[0][corner[0]];
            const auto& t1 = section.uvSets[0][corner[1]];
            const auto& t2 = section.uvSets[0][corner[2]];
            const double e1[3] = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
            const double e2[3] = {p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
            const double du1 = t1[0] - t0[0], dv1 = t1[1] - t0[1];
            const double du2 = t2[0] - t0[0], dv2 = t2[1] - t0[1];
            const double det = du1 * dv2 - du2 * dv1;
            // A triangle with no area in UV space has no usable direction and would divide by
            // almost zero.
            if (std::fabs(det) < 1e-20)
            {
                continue;
            }
            const double r = 1.0 / det;
            // Solves e1 = du1 * t + dv1 * b and e2 = du2 * t + dv2 * b for the directions in which
            // u and v grow. Sums over all triangles at a vertex smooth the result.
            const double t[3] = {(e1[0] * dv2 - e2[0] * dv1) * r, (e1[1] * dv2 - e2[1] * dv1) * r,
                                 (e1[2] * dv2 - e2[2] * dv1) * r};
            const double b[3] = {(e2[0] * du1 - e1[0] * du2) * r, (e2[1] * du1 - e1[1] * du2) * r,
                                 (e2[2] * du1 - e1[2] * du2) * r};
            for (std::uint32_t v : corner)
            {
                tangents[v].x += t[0];
                tangents[v].y += t[1];
                tangents[v].z += t[2];
                binormals[v].x += b[0];
                binormals[v].y += b[1];
                binormals[v].z += b[2];
            }
        }
    }
    for (std::size_t v = 0; v < count; ++v)
    {
        const Vector4& n = section.normals[v];
        Vector4& t = tangents[v];
        // Gram-Schmidt against the normal; a vertex whose UVs give no direction gets any perpendicular.
        double d = t.x * n.x + t.y * n.y + t.z * n.z;
        t.x -= n.x * d;
        t.y -= n.y * d;
        t.z -= n.z * d;
        double length = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
        if (length < 1e-12)
        {
            // Projects the X axis onto the plane of the normal, or the Y axis when the normal lies
            // close to X. For a unit normal this keeps the length above about 0.43, so the
            // division below is well conditioned.
            t = std::fabs(n.x) < 0.9 ? Vector4{1.0 - n.x * n.x, -n.x * n.y, -n.x * n.z, 0.0}
                                     : Vector4{-n.y * n.x, 1.0 - n.y * n.y, -n.y * n.z, 0.0};
            length = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
        }
        t.x /= length;
        t.y /= length;
        t.z /= length;
        // The binormal completes the frame, on the side the UVs' v direction points to.
        Vector4 b{n.y * t.z - n.z * t.y, n.z * t.x - n.x * t.z, n.x * t.y - n.y * t.x, 0.0};
        const Vector4& raw = binormals[v];
        // Mirrored UVs need the flip: with normal (0, 0, 1) and tangent (-1, 0, 0) the cross
        // product is (0, -1, 0), while v may grow along (0, 1, 0).
        if (b.x * raw.x + b.y * raw.y + b.z * raw.z < 0.0)
        {
            b = {-b.x, -b.y, -b.z, 0.0};
        }
        binormals[v] = b;
    }
    section.tangents = std::move(tangents);
    section.binormals = std::move(binormals);
    return true;
}
}  // namespace Kiv::Fbx
