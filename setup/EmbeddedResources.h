#pragma once
// The resources a setup program carries inside its own file: payload archives, the bill of
// materials, images and texts. Their bytes are placed into the executable by `.incbin`
// (cmake/EmbedResources.cmake writes the assembly and this table); every program that links
// the setup library defines EmbeddedResources() through emulsor_embed_resources().

#include <cstddef>
#include <span>

namespace setup {

inline constexpr int kLanguageEnglish = 1033;
inline constexpr int kLanguageJapanese = 1041;

struct EmbeddedResource {
    const char* name;
    const char* type;
    int language;
    const unsigned char* data;
    std::size_t size;
};

// Every resource of the running program; defined by the program, not by the library.
std::span<const EmbeddedResource> EmbeddedResources();

}  // namespace setup
