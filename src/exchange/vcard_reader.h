// Contact cards (versions 2.1, 3.0 and 4.0) as they come from address books:
// lines unfolded, quoted-printable and the character set undone, parameters
// taken apart. The reader is strict about structure: anything that is not a
// card's content line fails the whole file with its line number.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamborix {

struct VCardParameter {
    std::string name;  // upper case
    std::vector<std::string> values;
};

struct VCardProperty {
    int line = 0;       // where it starts in the file
    std::string group;  // "item1" of "item1.BDAY", else empty
    std::string name;   // upper case
    std::vector<VCardParameter> parameters;
    // UTF-8 (or the bytes as they were, when they were not meant as text),
    // transfer encoding undone, backslash escapes still in place.
    std::string value;

    // Whether a parameter has this value, letters compared in any case.
    bool has_parameter_value(std::string_view name, std::string_view value) const;
};

struct VCard {
    int line = 0;  // of its BEGIN:VCARD
    std::string version;
    std::vector<VCardProperty> properties;

    const VCardProperty* first(std::string_view name) const;
};

// What a reader of cards is told, in the file's order. Only the properties
// it wants are built and handed on; the others are checked and dropped, so
// that a reader after a few properties holds none of the rest.
class VCardEvents {
  public:
    virtual ~VCardEvents() = default;
    virtual void card_begins(int line) = 0;
    virtual bool wants(std::string_view property_name) const = 0;  // upper case
    virtual void property_read(VCardProperty&& property) = 0;
    virtual void card_ends(const std::string& version) = 0;
};

// Fails with FormatError, possibly after some cards were handed on.
void read_vcards(std::string_view bytes, VCardEvents& events);
// Every card with every property.
std::vector<VCard> read_vcards(std::string_view bytes);

// A text value with its escapes undone: \\ \, \; and \n (or \N).
std::string unescaped_text(std::string_view value);
// The parts of a structured value, split at separators not escaped, each
// part unescaped.
std::vector<std::string> value_parts(std::string_view value, char separator);

}  // namespace tamborix
