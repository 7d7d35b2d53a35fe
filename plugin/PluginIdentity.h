#pragma once

namespace vyre::identity
{
/** Product name: the host's name for the plug-in and getName(). */
inline constexpr const char* productName = "Velmarok Vyre";
/** Product name without spaces, the first package name. */
inline constexpr const char* compactProductName = "VelmarokVyre";
/** Manufacturer shown by hosts. */
inline constexpr const char* manufacturerName = "Velmarok";
/** Reverse-domain identifier; never changes, so hosts recognise saved projects. */
inline constexpr const char* effectIdentifier = "com.velmarok.vyre";
/** Four-character manufacturer code. */
inline constexpr const char* manufacturerCode = "Vlmk";
/** Four-character product code. */
inline constexpr const char* productCode = "VyPr";
/** Version as text and as the framework's code (major << 16 | minor << 8 | release). */
inline constexpr const char* versionString = "1.0.1";
inline constexpr int versionCode = 0x10001;
/** The plug-in category code: none. */
inline constexpr int aaxCategory = 0;
} // namespace vyre::identity
