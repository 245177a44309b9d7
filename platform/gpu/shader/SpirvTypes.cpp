/*
 * Translates what SPIRV-Cross and SPIR-V say about a shader into Direct3D terms (view dimensions,
 * type names, pipeline stages) and counts a module's instructions. The functions share no state
 * and can be called in any order; ImageDimensionCode accepts the values ImageViewDimension
 * returns. Input without a counterpart yields Unknown, 0, "unknown" or false, so callers have to
 * check for these.
 */
#include "platform/gpu/shader/SpirvTypes.h"

namespace Kiv::GpuShader
{

SrvDimension ImageViewDimension(spvc_type image)
{
    const bool arrayed = spvc_type_get_image_arrayed(image);
    switch (spvc_type_get_image_dimension(image))
    {
        case SpvDim1D:
            return arrayed ? SrvDimension::Texture1DArray : SrvDimension::Texture1D;
        case SpvDim2D:
            // Multisampling is looked at for 2D images only, and before arraying, since it selects
            // a separate pair of dimensions.
            if (spvc_type_get_image_multisampled(image))
            {
                return arrayed ? SrvDimension::Texture2DMSArray : SrvDimension::Texture2DMS;
            }
            return arrayed ? SrvDimension::Texture2DArray : SrvDimension::Texture2D;
        case SpvDim3D:
            return SrvDimension::Texture3D;
        case SpvDimCube:
            return arrayed ? SrvDimension::TextureCubeArray : SrvDimension::TextureCube;
        case SpvDimBuffer:
            return SrvDimension::Buffer;
        default:
            return SrvDimension::Unknown;
    }
}

uint32_t ImageDimensionCode(SrvDimension dimension)
{
    switch (dimension)
    {
        case SrvDimension::Texture1D:
            return 1;
        case SrvDimension::Texture2D:
            return 2;
        case SrvDimension::Texture3D:
            return 3;
        // Arrayed, cube, multisampled and buffer views all end here, so 0 does not mean the
        // dimension was Unknown.
        default:
            return 0;
    }
}

std::string D3DTypeName(spvc_basetype base, uint32_t rows, uint32_t columns)
{
    std::string name;
    switch (base)
    {
        case SPVC_BASETYPE_FP32:
            name = "float";
            break;
        case SPVC_BASETYPE_FP16:
            name = "half";
            break;
        case SPVC_BASETYPE_FP64:
            name = "double";
            break;
        case SPVC_BASETYPE_INT32:
            name = "int";
            break;
        case SPVC_BASETYPE_UINT32:
            // Only a lone unsigned scalar is a "dword"; a vector of four is still "uint4".
            if (rows == 1 && columns == 1)
            {
                return "dword";
            }
            name = "uint";
            break;
        case SPVC_BASETYPE_BOOLEAN:
            name = "bool";
            break;
        default:
            return "unknown";
    }
    // Rows are tested first, so 3 rows by 1 column gives "float3x1", while 1 row by 3 columns
    // gives "float3".
    if (rows > 1)
    {
        return name + std::to_string(rows) + "x" + std::to_string(columns);
    }
    if (columns > 1)
    {
        return name + std::to_string(columns);
    }
    return name;
}

bool StageFromExecutionModel(SpvExecutionModel model, HlslStage* stage)
{
    switch (model)
    {
        case SpvExecutionModelFragment:
            *stage = HlslStage::Pixel;
            return true;
        case SpvExecutionModelVertex:
            *stage = HlslStage::Vertex;
            return true;
        case SpvExecutionModelGeometry:
            *stage = HlslStage::Geometry;
            return true;
        case SpvExecutionModelTessellationControl:
            *stage = HlslStage::Hull;
            return true;
        case SpvExecutionModelTessellationEvaluation:
            *stage = HlslStage::Domain;
            return true;
        case SpvExecutionModelGLCompute:
            *stage = HlslStage::Compute;
            return true;
        default:
            // *stage is left as it was, so it may be read only after a true result.
            return false;
    }
}

uint32_t CountInstructions(const std::vector<uint32_t>& spirv)
{
    uint32_t count = 0;
    // Starts past the five-word module header; declarations and decorations count as well as
    // function code.
    for (size_t pos = 5; pos < spirv.size();)
    {
        // An instruction's first word holds its length in the high 16 bits, itself included:
        // 0x00020011 is two words long, moving pos from 5 to 7.
        const uint32_t words = spirv[pos] >> 16;
        // A zero length would never advance pos and loop forever, so the count so far is returned.
        if (words == 0)
        {
            break;
        }
        ++count;
        pos += words;
    }
    return count;
}

}  // namespace Kiv::GpuShader
