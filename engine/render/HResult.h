#pragma once
#include <cstdint>

// Result codes of the texture loading path, numbered as the Windows results they stand for so that
// logs and tests can compare them with the familiar values.
using HRESULT = std::int32_t;

namespace HResult
{
constexpr HRESULT Ok = 0;
constexpr HRESULT Fail = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT InvalidArg = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT OutOfMemory = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT InvalidData = static_cast<HRESULT>(0x8007000Du);
constexpr HRESULT NotSupported = static_cast<HRESULT>(0x80070032u);
constexpr HRESULT HandleEof = static_cast<HRESULT>(0x80070026u);
constexpr HRESULT ArithmeticOverflow = static_cast<HRESULT>(0x80070216u);
}  // namespace HResult

inline bool Failed(HRESULT result)
{
    return result < 0;
}
