#include "imaging/io/XmpPacket.h"

#include <cctype>
#include <cstddef>
#include <optional>
#include <vector>

namespace {

constexpr char kRdfNamespace[] = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr char kXapNamespace[] = "http://ns.adobe.com/xap/1.0/";
constexpr char kTiffNamespace[] = "http://ns.adobe.com/tiff/1.0/";

std::string Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.' ||
           c == ':';
}

size_t SkipSpace(const std::string& s, size_t at) {
    while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at])) != 0) {
        ++at;
    }
    return at;
}

// The prefixes the packet binds to uri (xmlns:prefix="uri").
// A value span of property name: the text between the quotes of an attribute, or between the
// start and end tags of a simple element.
struct Span {
    size_t begin;
    size_t end;
};

// The quoted value of an attribute whose name ends at `at`: `= "value"` or `= 'value'`, blanks
// allowed around the equals sign; none when the text there is not of that form.
std::optional<Span> QuotedValueAfter(const std::string& s, size_t at) {
    size_t value = SkipSpace(s, at);
    if (value >= s.size() || s[value] != '=') {
        return std::nullopt;
    }
    value = SkipSpace(s, value + 1);
    if (value >= s.size() || (s[value] != '"' && s[value] != '\'')) {
        return std::nullopt;
    }
    const size_t close = s.find(s[value], value + 1);
    if (close == std::string::npos) {
        return std::nullopt;
    }
    return Span{value + 1, close};
}

std::vector<std::string> PrefixesOf(const std::string& s, const std::string& uri) {
    std::vector<std::string> prefixes;
    for (size_t at = s.find("xmlns:"); at != std::string::npos; at = s.find("xmlns:", at + 1)) {
        size_t end = at + 6;
        while (end < s.size() && IsNameChar(s[end]) && s[end] != ':') {
            ++end;
        }
        const std::optional<Span> value = QuotedValueAfter(s, end);
        if (value && s.compare(value->begin, value->end - value->begin, uri) == 0) {
            prefixes.push_back(s.substr(at + 6, end - at - 6));
        }
    }
    return prefixes;
}

std::vector<Span> ValuesOf(const std::string& s, const std::string& name) {
    std::vector<Span> spans;
    for (size_t at = s.find(name); at != std::string::npos; at = s.find(name, at + 1)) {
        const size_t after = at + name.size();
        if (at == 0 || after >= s.size() || IsNameChar(s[after])) {
            continue;
        }
        const char before = s[at - 1];
        if (before == '<') {
            const size_t open = SkipSpace(s, after);
            if (open >= s.size() || s[open] != '>') {
                continue;  // an element with attributes or children is not a simple value
            }
            const size_t close = s.find("</" + name, open + 1);
            if (close != std::string::npos && s.find('<', open + 1) == close) {
                spans.push_back({open + 1, close});
            }
        } else if (std::isspace(static_cast<unsigned char>(before)) != 0) {
            if (const std::optional<Span> value = QuotedValueAfter(s, after)) {
                spans.push_back(*value);
            }
        }
    }
    return spans;
}

// Replaces the spans (in file order) with value.
void ReplaceAll(std::string* s, std::vector<Span> spans, const std::string& value) {
    for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
        s->replace(it->begin, it->end - it->begin, value);
    }
}

// Gives back (or takes) the size difference from the padding before the closing processing
// instruction, keeping at least one padding character.
void KeepSize(std::string* s, size_t originalSize) {
    const size_t trailer = s->rfind("<?xpacket end");
    if (trailer == std::string::npos || s->size() == originalSize) {
        return;
    }
    size_t padding = trailer;
    while (padding > 0 && std::isspace(static_cast<unsigned char>((*s)[padding - 1])) != 0) {
        --padding;
    }
    if (s->size() > originalSize) {
        const size_t spare = trailer - padding > 1 ? trailer - padding - 1 : 0;
        const size_t take = std::min(spare, s->size() - originalSize);
        s->erase(trailer - take, take);
    } else {
        s->insert(trailer, originalSize - s->size(), ' ');
    }
}

}  // namespace

bool EditXmpPacket(std::string* packet, const std::string& creatorTool, bool resetOrientation) {
    std::string s = *packet;
    const std::vector<std::string> rdf = PrefixesOf(s, kRdfNamespace);
    if (rdf.empty()) {
        return false;
    }
    const std::string rdfEnd = "</" + rdf.front() + ":RDF>";
    if (s.find(rdfEnd) == std::string::npos) {
        return false;
    }
    if (resetOrientation) {
        for (const std::string& prefix : PrefixesOf(s, kTiffNamespace)) {
            ReplaceAll(&s, ValuesOf(s, prefix + ":Orientation"), "1");
        }
    }
    const std::string tool = Escaped(creatorTool);
    bool haveTool = false;
    for (const std::string& prefix : PrefixesOf(s, kXapNamespace)) {
        const std::vector<Span> spans = ValuesOf(s, prefix + ":CreatorTool");
        haveTool = haveTool || !spans.empty();
        ReplaceAll(&s, spans, tool);
    }
    if (!haveTool) {
        // A description of its own, about the same resource as the packet's others.
        std::string about;
        const std::vector<Span> abouts = ValuesOf(s, rdf.front() + ":about");
        if (!abouts.empty()) {
            about = s.substr(abouts.front().begin, abouts.front().end - abouts.front().begin);
        }
        const std::string& r = rdf.front();
        s.insert(s.find(rdfEnd), "<" + r + ":Description " + r + ":about=\"" + about +
                                     "\" xmlns:xmp=\"" + kXapNamespace + "\"><xmp:CreatorTool>" +
                                     tool + "</xmp:CreatorTool></" + r + ":Description>");
    }
    KeepSize(&s, packet->size());
    *packet = std::move(s);
    return true;
}

std::string NewXmpPacket(const std::string& creatorTool) {
    return std::string(
               "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"") +
           kRdfNamespace + "\"><rdf:Description rdf:about=\"\" xmlns:xmp=\"" + kXapNamespace +
           "\"><xmp:CreatorTool>" + Escaped(creatorTool) +
           "</xmp:CreatorTool></rdf:Description></rdf:RDF></x:xmpmeta>\n"
           "<?xpacket end=\"w\"?>";
}
