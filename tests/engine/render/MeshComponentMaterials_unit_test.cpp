// Mesh components resolving real materials (pipelines on the null GPU backend, compiled shaders with a
// "MaterialBuffer") through the mesh library: render flags and the dithering of triplanar materials.
#include <gtest/gtest.h>

#include <string>

#include "DitherMaterial.h"
#include "RenderTestSupport.h"
#include "ShaderTestTree.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Material.h"
#include "engine/render/RenderFlag.h"
#include "engine/world/Actor.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/level/ComponentRecords.h"

namespace
{
using Kiv::GpuShader::HlslStage;

// Flags is put between the brackets as raw JSON, so names must bring their own quotes, and an
// empty text gives an empty list. Each file sets ShouldDither to true, so a 0 found later was
// written after the file was read.
std::string MaterialFile(const char* name, const char* flags)
{
    return std::string(R"({"Name": ")") + name +
           R"(", "PSO": {"VertexShader": "MeshMat_VS", "PixelShader": "MeshMatDither_PS"},
               "Settings": {"ShouldDither": true}, "RenderFlags": [)" +
           flags + "]}";
}

// Shaders and material files are written once, while the mesh library and the actor are new for
// each test, so no material changed by one test is handed to the next.
class MeshComponentMaterials : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const ShaderTestTree& tree = ShaderTree();
        WriteFile(tree.compiled / "MeshMat_VS.cso",
                  RenderTest::CompileHlsl(DitherMaterial::VertexShader, HlslStage::Vertex));
        WriteFile(tree.compiled / "MeshMatDither_PS.cso",
                  RenderTest::CompileHlsl(DitherMaterial::PixelShader, HlslStage::Pixel));
        const std::filesystem::path materials = tree.root / "Assets" / "Materials";
        WriteText(materials / "M_Rock_Triplanar.json",
                  MaterialFile("M_Rock_Triplanar", R"("RenderFlag_Alpha")"));
        WriteText(materials / "M_Rock.json", MaterialFile("M_Rock", R"("RenderFlag_Domain_Forward")"));
        // The name holds only the beginning of "Triplanar", to show that a partial match does not
        // switch dithering off.
        WriteText(materials / "M_Tri.json", MaterialFile("M_Tri", R"()"));
    }

    void SetUp() override
    {
        ASSERT_TRUE(ShaderTestEngine().IsInitialized());
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::MeshLibrary>(), true);
        // The cube has to exist before a component is spawned, because the record refers to it by
        // name.
        Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>()->CreateCube();
    }
    // The actor is a member of the fixture and is destroyed after this runs, so its components
    // outlive the registered library.
    void TearDown() override { Kiv::ServiceRegistry::Clear(); }

    // Goes through a component record, as a level would supply it. Materials are named relative to
    // the Assets folder and without the extension: "Materials/M_Rock" stands for M_Rock.json.
    MeshComponent* Spawn(std::vector<std::string> materials)
    {
        MeshComponentRecord record;
        record.kind = StaticMeshKind;
        record.mesh = "Cube";
        record.contentPath = "/Engine/BasicShapes/Cube";
        record.materials.assign(materials.begin(), materials.end());
        return actor.AddComponent<MeshComponent>(record);
    }

    Actor actor;
};

TEST_F(MeshComponentMaterials, FlagsAreCombinedAndTriplanarMaterialsStopDithering)
{
    MeshComponent* rock = Spawn({"Materials/M_Rock_Triplanar", "Materials/M_Rock"});
    ASSERT_EQ(rock->GetMaterials().size(), 2u);
    const Material& triplanar = *rock->GetMaterials()[0];
    const Material& plain = *rock->GetMaterials()[1];
    EXPECT_EQ(triplanar.GetName(), "M_Rock_Triplanar");
    EXPECT_EQ(plain.GetName(), "M_Rock");
    // Each material brings one of the two flags, so the component must hold the union and not just
    // the first or last material's.
    EXPECT_EQ(rock->renderFlags, RenderFlag::Alpha | RenderFlag::DomainForward);
    EXPECT_EQ(DitherMaterial::ShouldDither(triplanar), 0u) << "triplanar in any letter case: dithering off";
    EXPECT_EQ(DitherMaterial::ShouldDither(plain), 1u) << "as its file set it";

    // Other names keep their dithering; a name that loads nothing adds the default material and no flags,
    // so a component whose materials have none keeps its flags at 0.
    MeshComponent* other = Spawn({"Materials/M_Tri", "Materials/M_Missing"});
    // The missing material still takes its place in the list, which keeps the later positions
    // aligned with the record.
    ASSERT_EQ(other->GetMaterials().size(), 2u);
    EXPECT_EQ(DitherMaterial::ShouldDither(*other->GetMaterials()[0]), 1u);
    EXPECT_EQ(other->GetMaterials()[1],
              Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>()->GetMaterial("M_Default"));
    EXPECT_EQ(other->renderFlags, 0u);
}
}  // namespace
