#include "imaging/io/XmpPacket.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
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

// An empty prefix stands for a default namespace (xmlns="uri"), whose names carry none.
std::vector<std::string> PrefixesOf(const std::string& s, const std::string& uri) {
    std::vector<std::string> prefixes;
    for (size_t at = s.find("xmlns"); at != std::string::npos; at = s.find("xmlns", at + 1)) {
        if (at == 0 || IsNameChar(s[at - 1])) {
            continue;
        }
        size_t begin = at + 5;
        size_t end = begin;
        if (end < s.size() && s[end] == ':') {
            begin = ++end;
            while (end < s.size() && IsNameChar(s[end]) && s[end] != ':') {
                ++end;
            }
            if (end == begin) {
                continue;
            }
        }
        const std::optional<Span> value = QuotedValueAfter(s, end);
        if (value && s.compare(value->begin, value->end - value->begin, uri) == 0) {
            const std::string prefix = s.substr(begin, end - begin);
            if (std::find(prefixes.begin(), prefixes.end(), prefix) == prefixes.end()) {
                prefixes.push_back(prefix);
            }
        }
    }
    return prefixes;
}

// The name of `local` under prefix (none for a default namespace).
std::string Qualified(const std::string& prefix, const char* local) {
    return prefix.empty() ? std::string(local) : prefix + ":" + local;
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

// A packet in UTF-16 or UTF-32 (either byte order, told by the byte order mark or by where the
// zero bytes of its ASCII markup fall) as UTF-8, its byte order mark as the UTF-8 one; a packet
// already in UTF-8 is returned as it is. False for bytes that are no text in that encoding.
bool AsUtf8(const std::string& packet, std::string* utf8) {
    const auto byte = [&packet](size_t i) { return static_cast<unsigned char>(packet[i]); };
    int unit = 1;
    bool bigEndian = true;
    if (packet.size() >= 4 && byte(0) == 0 && byte(1) == 0 && byte(2) == 0 && byte(3) != 0) {
        unit = 4;
    } else if (packet.size() >= 4 && byte(0) != 0 && byte(1) == 0 && byte(2) == 0 && byte(3) == 0) {
        unit = 4;
        bigEndian = false;
    } else if (packet.size() >= 2 && byte(0) == 0 && byte(1) != 0) {
        unit = 2;
    } else if (packet.size() >= 2 && byte(0) != 0 && byte(1) == 0) {
        unit = 2;
        bigEndian = false;
    } else if (packet.size() >= 4 && byte(0) == 0xFE && byte(1) == 0xFF) {
        unit = 2;
    } else if (packet.size() >= 4 && byte(0) == 0xFF && byte(1) == 0xFE && byte(2) != 0) {
        unit = 2;
        bigEndian = false;
    }
    if (unit == 1) {
        *utf8 = packet;
        return true;
    }
    const size_t count = packet.size() / static_cast<size_t>(unit);
    const auto code = [&](size_t i) {
        uint32_t value = 0;
        for (int b = 0; b < unit; ++b) {
            const size_t at =
                i * static_cast<size_t>(unit) + static_cast<size_t>(bigEndian ? b : unit - 1 - b);
            value = value << 8 | byte(at);
        }
        return value;
    };
    std::string out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t c = code(i);
        if (unit == 2 && c >= 0xD800 && c <= 0xDBFF) {
            const uint32_t low = i + 1 < count ? code(i + 1) : 0;
            if (low < 0xDC00 || low > 0xDFFF) {
                return false;
            }
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        } else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            return false;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    *utf8 = std::move(out);
    return true;
}

// Gives a packet without an RDF element (an empty x:xmpmeta, or nothing but the wrapper) an
// empty one, so that it has a place for properties. False when there is no place for it.
bool AddRdf(std::string* s) {
    const std::string rdf = std::string("<rdf:RDF xmlns:rdf=\"") + kRdfNamespace + "\"></rdf:RDF>";
    const size_t meta = s->find(":xmpmeta");
    if (meta != std::string::npos && s->rfind('<', meta) != std::string::npos) {
        const size_t open = s->rfind('<', meta);
        const std::string name = s->substr(open + 1, meta + 8 - open - 1);
        const size_t close = s->find('>', meta);
        if (close == std::string::npos) {
            return false;
        }
        if ((*s)[close - 1] == '/') {
            s->replace(close - 1, 2, ">" + rdf + "</" + name + ">");
            return true;
        }
        const size_t end = s->find("</" + name, close);
        if (end == std::string::npos) {
            return false;
        }
        s->insert(end, rdf);
        return true;
    }
    // Only the wrapper: the RDF goes between its processing instructions.
    const size_t begin = s->find("<?xpacket begin");
    const size_t trailer = s->rfind("<?xpacket end");
    if (begin == std::string::npos || trailer == std::string::npos || trailer < begin) {
        return false;
    }
    const size_t afterBegin = s->find("?>", begin);
    if (afterBegin == std::string::npos || afterBegin > trailer) {
        return false;
    }
    s->insert(afterBegin + 2,
              std::string("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">") + rdf + "</x:xmpmeta>");
    return true;
}

// The UTF-8 byte order mark in the packet's begin attribute, whatever the source had there.
void MarkAsUtf8(std::string* s) {
    const size_t begin = s->find("<?xpacket begin");
    if (begin == std::string::npos) {
        return;
    }
    const std::optional<Span> value = QuotedValueAfter(*s, begin + 15);
    if (value && value->end - value->begin > 0) {
        s->replace(value->begin, value->end - value->begin, "\xEF\xBB\xBF");
    }
}

}  // namespace

bool EditXmpPacket(std::string* packet, const std::string& creatorTool, bool resetOrientation) {
    std::string s;
    if (!AsUtf8(*packet, &s)) {
        return false;
    }
    if (s.size() != packet->size() || s != *packet) {
        // A byte order mark in front of the packet has no place in UTF-8.
        if (s.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            s.erase(0, 3);
        }
        MarkAsUtf8(&s);
    }
    const size_t originalSize = s.size();
    if (PrefixesOf(s, kRdfNamespace).empty() && !AddRdf(&s)) {
        return false;
    }
    const std::vector<std::string> rdf = PrefixesOf(s, kRdfNamespace);
    if (rdf.empty()) {
        return false;
    }
    const std::string& r = rdf.front();
    const std::string rdfEnd = "</" + Qualified(r, "RDF") + ">";
    if (s.find(rdfEnd) == std::string::npos) {
        return false;
    }
    if (resetOrientation) {
        for (const std::string& prefix : PrefixesOf(s, kTiffNamespace)) {
            ReplaceAll(&s, ValuesOf(s, Qualified(prefix, "Orientation")), "1");
        }
    }
    const std::string tool = Escaped(creatorTool);
    // Without a creator tool the packet's own stays.
    bool haveTool = creatorTool.empty();
    for (const std::string& prefix : PrefixesOf(s, kXapNamespace)) {
        if (creatorTool.empty()) {
            break;
        }
        const std::vector<Span> spans = ValuesOf(s, Qualified(prefix, "CreatorTool"));
        haveTool = haveTool || !spans.empty();
        ReplaceAll(&s, spans, tool);
    }
    if (!haveTool) {
        // A description of its own, about the same resource as the packet's others.
        std::string about;
        std::vector<Span> abouts = ValuesOf(s, Qualified(r, "about"));
        if (abouts.empty() && r.empty()) {
            abouts = ValuesOf(s, "rdf:about");
        }
        if (!abouts.empty()) {
            about = s.substr(abouts.front().begin, abouts.front().end - abouts.front().begin);
        }
        // An attribute without a prefix is in no namespace: under a default RDF namespace the
        // about attribute gets a prefix of its own.
        const std::string description = Qualified(r, "Description");
        s.insert(s.find(rdfEnd),
                 "<" + description + " " +
                     (r.empty() ? std::string("xmlns:rdf=\"") + kRdfNamespace + "\" rdf:about"
                                : Qualified(r, "about")) +
                     "=\"" + about + "\" xmlns:xmp=\"" + kXapNamespace + "\"><xmp:CreatorTool>" +
                     tool + "</xmp:CreatorTool></" + description + ">");
    }
    KeepSize(&s, originalSize);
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
