#pragma once
// Small text operations the setup programs share. Texts are UTF-8; both work byte-wise, which
// keeps multi-byte characters intact since UTF-8 never has an ASCII byte inside one.

#include <string>
#include <string_view>

namespace setup {

// A copy without the bytes the C library counts as white space in the "C" locale.
std::string RemoveWhiteSpace(std::string_view text);

// A copy with every occurrence of `pattern` replaced, searching on after each inserted
// replacement (a replacement is never searched again). An empty pattern changes nothing.
std::string ReplaceAll(std::string_view text, std::string_view pattern,
                       std::string_view replacement);

}  // namespace setup
