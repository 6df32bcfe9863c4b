#include "exchange/vcard_reader.h"

#include "exchange/ascii_case.h"
#include "exchange/format_error.h"

namespace tamborix {
namespace {

struct PhysicalLine {
    std::string_view text;
    int number;
};

// Lines end in CR LF, LF or CR alone.
std::vector<PhysicalLine> physical_lines(std::string_view bytes) {
    std::vector<PhysicalLine> lines;
    int number = 1;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            lines.push_back({bytes, number});
            break;
        }
        lines.push_back({bytes.substr(0, end), number++});
        const std::size_t after =
            bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? end + 2
                                                                                   : end + 1;
        bytes.remove_prefix(after);
    }
    return lines;
}

std::string upper_case(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_upper(c);
    return out;
}

bool is_name_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool is_name(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (!is_name_character(c)) return false;
    return true;
}

// The caret escapes of parameter values: ^n, ^^ and ^'.
std::string without_carets(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '^' && i + 1 < value.size()) {
            const char next = value[i + 1];
            if (next == 'n' || next == 'N' || next == '^' || next == '\'') {
                out.push_back(next == '^' ? '^' : next == '\'' ? '"' : '\n');
                ++i;
                continue;
            }
        }
        out.push_back(value[i]);
    }
    return out;
}

// Splits "NAME;P=a,b;Q:value" (the name already taken) at the colon that is
// not inside a quoted parameter value.
struct ContentLine {
    std::string group;
    std::string name;
    std::vector<VCardParameter> parameters;
    std::string_view value;
};

[[noreturn]] void fail(int line, const std::string& what) {
    throw FormatError(line, what);
}

ContentLine parse_content_line(std::string_view text, int line, bool caret_escapes) {
    ContentLine content;
    const std::size_t name_end = text.find_first_of(";:");
    if (name_end == std::string_view::npos) fail(line, "not a content line (no colon)");
    std::string_view name = text.substr(0, name_end);
    if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) {
        content.group = std::string(name.substr(0, dot));
        if (!is_name(content.group)) fail(line, "bad group name");
        name.remove_prefix(dot + 1);
    }
    if (!is_name(name)) fail(line, "bad property name");
    content.name = upper_case(name);

    std::size_t i = name_end;
    while (text[i] == ';') {
        ++i;
        const std::size_t parameter_end = text.find_first_of("=;:", i);
        if (parameter_end == std::string_view::npos) fail(line, "not a content line (no colon)");
        const std::string_view parameter_name = text.substr(i, parameter_end - i);
        if (!is_name(parameter_name)) fail(line, "bad parameter name");
        VCardParameter parameter;
        i = parameter_end;
        if (text[i] != '=') {
            // A bare value, as version 2.1 writes them: "TEL;HOME;VOICE:".
            const std::string bare = upper_case(parameter_name);
            const bool encoding =
                bare == "QUOTED-PRINTABLE" || bare == "BASE64" || bare == "8BIT" || bare == "7BIT";
            parameter.name = encoding ? "ENCODING" : "TYPE";
            parameter.values.push_back(bare);
        } else {
            parameter.name = upper_case(parameter_name);
            do {
                ++i;  // past '=' or ','
                if (i < text.size() && text[i] == '"') {
                    const std::size_t close = text.find('"', i + 1);
                    if (close == std::string_view::npos) fail(line, "unclosed quote");
                    const std::string_view quoted = text.substr(i + 1, close - i - 1);
                    parameter.values.push_back(caret_escapes ? without_carets(quoted)
                                                             : std::string(quoted));
                    i = close + 1;
                } else {
                    const std::size_t end = text.find_first_of(",;:", i);
                    if (end == std::string_view::npos) fail(line, "not a content line (no colon)");
                    const std::string_view plain = text.substr(i, end - i);
                    parameter.values.push_back(caret_escapes ? without_carets(plain)
                                                             : std::string(plain));
                    i = end;
                }
                if (i >= text.size()) fail(line, "not a content line (no colon)");
            } while (text[i] == ',');
        }
        if (text[i] != ';' && text[i] != ':') fail(line, "bad parameter");
        content.parameters.push_back(std::move(parameter));
    }
    content.value = text.substr(i + 1);
    return content;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = ascii_upper(c);
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "=" and two hex digits is a byte; anything else stays as written.
std::string decoded_quoted_printable(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '=' && i + 2 < value.size() && hex_value(value[i + 1]) >= 0 &&
            hex_value(value[i + 2]) >= 0) {
            out.push_back(
                static_cast<char>(hex_value(value[i + 1]) * 16 + hex_value(value[i + 2])));
            i += 2;
        } else {
            out.push_back(value[i]);
        }
    }
    return out;
}

std::string utf8_from_latin1(std::string_view bytes) {
    std::string out;
    for (const char b : bytes) {
        const auto c = static_cast<unsigned char>(b);
        if (c < 0x80) {
            out.push_back(b);
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

const VCardParameter* parameter_named(const std::vector<VCardParameter>& parameters,
                                      std::string_view name) {
    for (const VCardParameter& p : parameters)
        if (p.name == name) return &p;
    return nullptr;
}

bool is_encoded_as(const ContentLine& content, std::string_view encoding_name) {
    const VCardParameter* encoding = parameter_named(content.parameters, "ENCODING");
    return encoding && !encoding->values.empty() &&
           equal_ignoring_case(encoding->values.front(), encoding_name);
}

bool is_quoted_printable(const ContentLine& content) {
    return is_encoded_as(content, "QUOTED-PRINTABLE");
}

// Version 2.1 lets a quoted-printable value break after '=' with no blank
// at the start of the next line.
bool breaks_softly(std::string_view logical) {
    return logical.ends_with('=') &&
           upper_case(logical.substr(0, logical.find(':'))).find("QUOTED-PRINTABLE") !=
               std::string::npos;
}

bool is_base64_line(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (!is_name_character(c) && c != '+' && c != '/' && c != '=' && c != ' ' && c != '\t')
            return false;
    return true;
}

std::string decoded_value(const ContentLine& content, std::string_view raw, int line) {
    const bool quoted_printable = is_quoted_printable(content);
    std::string value = quoted_printable ? decoded_quoted_printable(raw) : std::string(raw);
    const VCardParameter* charset = parameter_named(content.parameters, "CHARSET");
    if (!charset || charset->values.empty()) return value;
    const std::string name = upper_case(charset->values.front());
    if (name == "UTF-8" || name == "US-ASCII") return value;
    if (name == "ISO-8859-1" || name == "LATIN1" || name == "WINDOWS-1252")
        return utf8_from_latin1(value);
    fail(line, "character set " + charset->values.front() + " is not read");
}

}  // namespace

bool VCardProperty::has_parameter_value(std::string_view parameter_name,
                                        std::string_view wanted) const {
    for (const VCardParameter& p : parameters) {
        if (p.name != parameter_name) continue;
        for (const std::string& v : p.values)
            if (equal_ignoring_case(v, wanted)) return true;
    }
    return false;
}

const VCardProperty* VCard::first(std::string_view name) const {
    for (const VCardProperty& p : properties)
        if (p.name == name) return &p;
    return nullptr;
}

std::vector<VCard> read_vcards(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        fail(0, "text in UTF-16 is not read; save the contacts as UTF-8");
    const std::vector<PhysicalLine> lines = physical_lines(bytes);

    std::vector<VCard> cards;
    bool in_card = false;
    for (std::size_t next = 0; next < lines.size();) {
        const int line = lines[next].number;
        // Version 2.1 folds only where a blank stands and keeps it; the
        // later versions insert the blank that folding adds.
        const bool keeps_fold_blank = in_card && cards.back().version == "2.1";
        std::string logical(lines[next++].text);
        while (next < lines.size() && !lines[next].text.empty() && !breaks_softly(logical) &&
               (lines[next].text[0] == ' ' || lines[next].text[0] == '\t')) {
            logical += lines[next++].text.substr(keeps_fold_blank ? 0 : 1);
        }
        if (logical.find_first_not_of(" \t") == std::string::npos) continue;

        const bool caret_escapes = in_card && cards.back().version == "4.0";
        ContentLine content = parse_content_line(logical, line, caret_escapes);
        std::string raw(content.value);
        // A quoted-printable value ending in '=' goes on in the next line.
        if (is_quoted_printable(content)) {
            while (raw.ends_with('=') && next < lines.size()) {
                raw.pop_back();
                raw += lines[next++].text;
            }
        }
        // Version 2.1 runs base64 data on over lines of its own, up to an
        // empty line.
        if (in_card && cards.back().version == "2.1" &&
            (is_encoded_as(content, "BASE64") || is_encoded_as(content, "B"))) {
            while (next < lines.size() && is_base64_line(lines[next].text))
                raw += lines[next++].text;
        }

        if (content.name == "BEGIN") {
            if (!equal_ignoring_case(raw, "VCARD")) fail(line, "BEGIN:" + raw + " inside contacts");
            if (in_card) fail(line, "a card begins inside another card");
            in_card = true;
            cards.push_back({.line = line, .version = {}, .properties = {}});
            continue;
        }
        if (!in_card) fail(line, "text outside a card");
        if (content.name == "END") {
            if (!equal_ignoring_case(raw, "VCARD")) fail(line, "END:" + raw + " inside a card");
            if (cards.back().version.empty()) fail(cards.back().line, "the card has no VERSION");
            in_card = false;
            continue;
        }
        if (content.name == "VERSION") {
            if (raw != "2.1" && raw != "3.0" && raw != "4.0")
                fail(line, "vCard version " + raw + " is not read");
            if (!cards.back().version.empty()) fail(line, "a second VERSION");
            cards.back().version = raw;
            continue;
        }
        VCardProperty property;
        property.line = line;
        property.group = std::move(content.group);
        property.name = std::move(content.name);
        property.value = decoded_value(content, raw, line);
        property.parameters = std::move(content.parameters);
        cards.back().properties.push_back(std::move(property));
    }
    if (in_card) fail(cards.back().line, "the card has no END:VCARD");
    if (cards.empty()) fail(0, "no contact cards");
    return cards;
}

std::string unescaped_text(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[i + 1];
            if (next == 'n' || next == 'N') {
                out.push_back('\n');
                ++i;
                continue;
            }
            if (next == '\\' || next == ',' || next == ';') {
                out.push_back(next);
                ++i;
                continue;
            }
        }
        out.push_back(value[i]);
    }
    return out;
}

std::vector<std::string> value_parts(std::string_view value, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= value.size(); ++i) {
        if (i + 1 < value.size() && value[i] == '\\') {
            ++i;
            continue;
        }
        if (i == value.size() || value[i] == separator) {
            parts.push_back(unescaped_text(value.substr(start, i - start)));
            start = i + 1;
        }
    }
    return parts;
}

}  // namespace tamborix
