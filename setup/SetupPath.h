#pragma once
// A file-system path of the setup programs, held as its components. No Qt; nothing here throws
// except on running out of memory.
//
// Both "/" and "\" separate components when a text is read; runs of separators and leading and
// trailing separators vanish, "." and ".." stay as ordinary components (callers that take names
// from outside check for them). A text that begins with a separator is rooted; one that begins
// with exactly two separators is a network path (`Unc`). The text form joins the components
// with "/", led by "/" for a rooted path and by "//" for a network path.

#include <string>
#include <string_view>
#include <vector>

namespace setup {

class SetupPath {
public:
    SetupPath() = default;
    explicit SetupPath(std::string_view text);

    // Empties the path, clears both flags and takes the text's components.
    SetupPath Assign(std::string_view text);
    // Appends the text's components; the flags change only while the path is empty.
    void Append(std::string_view text);

    std::string ToString() const;
    // The text form in UTF-8; texts are UTF-8 throughout, so this is ToString.
    std::string ToUtf8() const { return ToString(); }

    void RemoveLast();
    std::string LastComponent() const;

    const std::vector<std::string>& Components() const { return components_; }
    bool Unc() const { return unc_; }
    bool Rooted() const { return rooted_; }
    bool Empty() const { return components_.empty(); }

private:
    std::vector<std::string> components_;
    bool unc_ = false;
    bool rooted_ = false;
};

}  // namespace setup
