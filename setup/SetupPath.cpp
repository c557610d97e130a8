/*
 * Splits texts into components and joins them again, keeping the leading separators only as two
 * flags. The constructor and Assign both read through Append, so the parsing rules sit there
 * alone. Assign has to clear the old state first, because Append sets the flags only while no
 * component is held.
 */
#include "setup/SetupPath.h"

namespace setup {

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

}  // namespace

SetupPath::SetupPath(std::string_view text) {
    Append(text);
}

SetupPath SetupPath::Assign(std::string_view text) {
    components_.clear();
    unc_ = false;
    rooted_ = false;
    Append(text);
    return *this;
}

void SetupPath::Append(std::string_view text) {
    std::size_t b = 0;
    while (b < text.size() && IsSeparator(text[b])) {
        ++b;
    }
    if (components_.empty() && b > 0 && b < text.size()) {
        rooted_ = true;
        // "//srv/a" gives b = 2, a network path of "srv" and "a"; "/a" and "///a" are merely
        // rooted.
        unc_ = b == 2;
    } else if (components_.empty() && b > 0 && !unc_) {
        rooted_ = true;  // the root itself
    }
    while (b < text.size()) {
        std::size_t e = b;
        while (e < text.size() && !IsSeparator(text[e])) {
            ++e;
        }
        components_.emplace_back(text.substr(b, e - b));
        b = e;
        // Skipping the whole run keeps empty components out: "a//b/" gives "a" and "b".
        while (b < text.size() && IsSeparator(text[b])) {
            ++b;
        }
    }
}

std::string SetupPath::ToString() const {
    std::string text;
    if (unc_) {
        text = "//";
    } else if (rooted_) {
        text = "/";
    }
    for (std::size_t i = 0; i < components_.size(); ++i) {
        if (i > 0) {
            text += '/';
        }
        text += components_[i];
    }
    return text;
}

void SetupPath::RemoveLast() {
    if (!components_.empty()) {
        components_.pop_back();
    }
}

std::string SetupPath::LastComponent() const {
    return components_.empty() ? std::string() : components_.back();
}

}  // namespace setup
