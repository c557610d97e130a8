/*
 * Copies a text byte by byte or piece by piece into a new string, leaving out or exchanging parts;
 * the input is never changed.
 */
#include "setup/TextHelpers.h"

namespace setup {

std::string RemoveWhiteSpace(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        // The "C" locale's isspace, independent of the process's locale.
        if (c != ' ' && (c < '\t' || c > '\r')) {
            result += c;
        }
    }
    return result;
}

std::string ReplaceAll(std::string_view text, std::string_view pattern,
                       std::string_view replacement) {
    // An empty pattern would be found at the same place for ever, as the search position would not
    // advance.
    if (pattern.empty()) {
        return std::string(text);
    }
    std::string result;
    std::size_t from = 0;
    for (std::size_t at = text.find(pattern); at != std::string_view::npos;
         at = text.find(pattern, from)) {
        result.append(text.substr(from, at - from));
        result.append(replacement);
        // Searching on behind the match keeps matches from overlapping: "aa" to "b" turns "aaa"
        // into "ba".
        from = at + pattern.size();
    }
    result.append(text.substr(from));
    return result;
}

}  // namespace setup
