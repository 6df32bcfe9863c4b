#include "exchange/vcard_reader.h"

#include "exchange/ascii_case.h"
#include "exchange/character_set.h"
#include "exchange/format_error.h"

namespace tamborix {
namespace {

// The first of a few bytes at or after `from`, or npos. A plain loop: the
// library's find_first_of looks each byte up in the set by a call of its
// own, which made it most of the reading time.
template <char... wanted>
std::size_t find_any(std::string_view text, std::size_t from = 0) {
    for (std::size_t i = from; i < text.size(); ++i)
        if (((text[i] == wanted) || ...)) return i;
    return std::string_view::npos;
}

struct PhysicalLine {
    std::string_view text;
    int number = 0;
};

// The file's lines one at a time, so that a file of empty lines costs no
// memory per line. Lines end in CR LF, LF or CR alone.
class PhysicalLines {
  public:
    explicit PhysicalLines(std::string_view bytes) : m_rest(bytes) { advance(); }

    bool at_end() const { return m_at_end; }
    const PhysicalLine& current() const { return m_current; }
    void advance() {
        if (m_rest.empty()) {
            m_at_end = true;
            return;
        }
        const std::size_t end = find_any<'\r', '\n'>(m_rest);
        ++m_current.number;
        if (end == std::string_view::npos) {
            m_current.text = m_rest;
            m_rest = {};
            return;
        }
        m_current.text = m_rest.substr(0, end);
        const bool crlf = m_rest[end] == '\r' && end + 1 < m_rest.size() && m_rest[end + 1] == '\n';
        m_rest.remove_prefix(end + (crlf ? 2 : 1));
    }

  private:
    std::string_view m_rest;
    PhysicalLine m_current;
    bool m_at_end = false;
};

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

// A value from the file as a message repeats it: its start, so that a line
// of megabytes is not a message of megabytes.
std::string quoted_in_message(std::string_view value) {
    constexpr std::size_t longest = 40;
    return value.size() <= longest ? std::string(value)
                                   : std::string(value.substr(0, longest)) + "...";
}

ContentLine parse_content_line(std::string_view text, int line, bool caret_escapes) {
    ContentLine content;
    const std::size_t name_end = find_any<';', ':'>(text);
    if (name_end == std::string_view::npos) fail(line, "not a content line (no colon)");
    std::string_view name = text.substr(0, name_end);
    if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) {
        content.group = std::string(name.substr(0, dot));
        if (!is_name(content.group)) fail(line, "bad group name");
        name.remove_prefix(dot + 1);
    }
    if (!is_name(name)) fail(line, "bad property name");
    content.name = upper_case(name);

    // Address books write a handful; each costs far more memory than its
    // bytes, so a line of millions would cost gigabytes.
    constexpr std::size_t most_values = 256;
    std::size_t values = 0;
    const auto add_value = [&](VCardParameter& parameter, std::string value) {
        if (++values > most_values)
            fail(line, "more than " + std::to_string(most_values) + " parameter values");
        parameter.values.push_back(std::move(value));
    };

    std::size_t i = name_end;
    while (text[i] == ';') {
        ++i;
        const std::size_t parameter_end = find_any<'=', ';', ':'>(text, i);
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
            add_value(parameter, bare);
        } else {
            parameter.name = upper_case(parameter_name);
            do {
                ++i;  // past '=' or ','
                if (i < text.size() && text[i] == '"') {
                    const std::size_t close = text.find('"', i + 1);
                    if (close == std::string_view::npos) fail(line, "unclosed quote");
                    const std::string_view quoted = text.substr(i + 1, close - i - 1);
                    add_value(parameter,
                              caret_escapes ? without_carets(quoted) : std::string(quoted));
                    i = close + 1;
                } else {
                    const std::size_t end = find_any<',', ';', ':'>(text, i);
                    if (end == std::string_view::npos) fail(line, "not a content line (no colon)");
                    const std::string_view plain = text.substr(i, end - i);
                    add_value(parameter,
                              caret_escapes ? without_carets(plain) : std::string(plain));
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

bool contains_ignoring_case(std::string_view text, std::string_view upper_word) {
    for (std::size_t i = 0; i + upper_word.size() <= text.size(); ++i)
        if (begins_with_ignoring_case(text.substr(i), upper_word)) return true;
    return false;
}

// The lines of one content line, its folds undone. Version 2.1 lets a
// quoted-printable value break after '=' with no blank at the start of the
// next line; such a value's line is not unfolded further here. Whether the
// line is quoted-printable is decided once, when its first colon arrives, so
// that a line of many folds costs its length and not its length squared.
std::string unfolded_line(PhysicalLines& lines, bool keeps_fold_blank) {
    std::string logical(lines.current().text);
    lines.advance();
    std::size_t colon = logical.find(':');
    bool quoted_printable =
        colon != std::string::npos &&
        contains_ignoring_case(std::string_view(logical).substr(0, colon), "QUOTED-PRINTABLE");
    while (!lines.at_end() && !lines.current().text.empty() &&
           (lines.current().text[0] == ' ' || lines.current().text[0] == '\t')) {
        if (quoted_printable && logical.ends_with('=')) break;
        const std::size_t old_size = logical.size();
        logical += lines.current().text.substr(keeps_fold_blank ? 0 : 1);
        lines.advance();
        if (colon == std::string::npos) {
            colon = logical.find(':', old_size);
            quoted_printable = colon != std::string::npos &&
                               contains_ignoring_case(std::string_view(logical).substr(0, colon),
                                                      "QUOTED-PRINTABLE");
        }
    }
    return logical;
}

bool is_base64_line(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (!is_name_character(c) && c != '+' && c != '/' && c != '=' && c != ' ' && c != '\t')
            return false;
    return true;
}

bool is_utf8_set(std::string_view name) {
    return equal_ignoring_case(name, "UTF-8") || equal_ignoring_case(name, "US-ASCII");
}

void check_character_set(const ContentLine& content, int line, CharacterSetDecoder& decoder) {
    const VCardParameter* charset = parameter_named(content.parameters, "CHARSET");
    if (!charset || charset->values.empty() || is_utf8_set(charset->values.front())) return;
    if (!decoder.knows(charset->values.front()))
        fail(line, "unknown character set " + charset->values.front());
}

std::string decoded_value(const ContentLine& content, std::string_view raw, int line,
                          CharacterSetDecoder& decoder) {
    const bool quoted_printable = is_quoted_printable(content);
    std::string value = quoted_printable ? decoded_quoted_printable(raw) : std::string(raw);
    const VCardParameter* charset = parameter_named(content.parameters, "CHARSET");
    if (!charset || charset->values.empty()) return value;
    const std::string& name = charset->values.front();
    if (is_utf8_set(name)) return value;
    // Bytes the set does not hold become U+FFFD, which the code page shows
    // as '?': the rest of the value is still worth reading.
    std::optional<std::string> utf8 = decoder.utf8_of(value, name);
    if (!utf8) fail(line, "unknown character set " + name);
    return std::move(*utf8);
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

void read_vcards(std::string_view bytes, VCardEvents& events) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        fail(0, "text in UTF-16 is not read; save the contacts as UTF-8");
    PhysicalLines lines(bytes);
    CharacterSetDecoder decoder;

    // The card being read, as far as the reader needs it.
    int card_line = 0;
    std::string version;
    bool in_card = false;
    bool any_card = false;
    while (!lines.at_end()) {
        const int line = lines.current().number;
        // Version 2.1 folds only where a blank stands and keeps it; the
        // later versions insert the blank that folding adds.
        const bool keeps_fold_blank = in_card && version == "2.1";
        const std::string logical = unfolded_line(lines, keeps_fold_blank);
        if (logical.find_first_not_of(" \t") == std::string::npos) continue;

        const bool caret_escapes = in_card && version == "4.0";
        ContentLine content = parse_content_line(logical, line, caret_escapes);
        std::string raw(content.value);
        // A quoted-printable value ending in '=' goes on in the next line.
        if (is_quoted_printable(content)) {
            while (raw.ends_with('=') && !lines.at_end()) {
                raw.pop_back();
                raw += lines.current().text;
                lines.advance();
            }
        }
        // Version 2.1 runs base64 data on over lines of its own, up to an
        // empty line.
        if (in_card && version == "2.1" &&
            (is_encoded_as(content, "BASE64") || is_encoded_as(content, "B"))) {
            while (!lines.at_end() && is_base64_line(lines.current().text)) {
                raw += lines.current().text;
                lines.advance();
            }
        }

        if (content.name == "BEGIN") {
            if (!equal_ignoring_case(raw, "VCARD"))
                fail(line, "BEGIN:" + quoted_in_message(raw) + " inside contacts");
            if (in_card) fail(line, "a card begins inside another card");
            in_card = true;
            card_line = line;
            version.clear();
            events.card_begins(line);
            continue;
        }
        if (!in_card) fail(line, "text outside a card");
        if (content.name == "END") {
            if (!equal_ignoring_case(raw, "VCARD"))
                fail(line, "END:" + quoted_in_message(raw) + " inside a card");
            if (version.empty()) fail(card_line, "the card has no VERSION");
            in_card = false;
            any_card = true;
            events.card_ends(version);
            continue;
        }
        if (content.name == "VERSION") {
            if (raw != "2.1" && raw != "3.0" && raw != "4.0")
                fail(line, "vCard version " + quoted_in_message(raw) + " is not read");
            if (!version.empty()) fail(line, "a second VERSION");
            version = raw;
            continue;
        }
        if (!events.wants(content.name)) {
            // Not kept, but a character set nobody knows still fails the file.
            check_character_set(content, line, decoder);
            continue;
        }
        VCardProperty property;
        property.line = line;
        property.group = std::move(content.group);
        property.name = std::move(content.name);
        property.value = decoded_value(content, raw, line, decoder);
        property.parameters = std::move(content.parameters);
        events.property_read(std::move(property));
    }
    if (in_card) fail(card_line, "the card has no END:VCARD");
    if (!any_card) fail(0, "no contact cards");
}

std::vector<VCard> read_vcards(std::string_view bytes) {
    class Collector final : public VCardEvents {
      public:
        void card_begins(int line) override {
            cards.push_back({.line = line, .version = {}, .properties = {}});
        }
        bool wants(std::string_view) const override { return true; }
        void property_read(VCardProperty&& property) override {
            cards.back().properties.push_back(std::move(property));
        }
        void card_ends(const std::string& version) override { cards.back().version = version; }
        std::vector<VCard> cards;
    } collector;
    read_vcards(bytes, collector);
    return std::move(collector.cards);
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
