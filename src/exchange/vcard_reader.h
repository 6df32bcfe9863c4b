// Contact cards (versions 2.1, 3.0 and 4.0) as they come from address books:
// lines unfolded, quoted-printable and the character set undone, parameters
// taken apart. The reader is strict about structure: anything that is not a
// card's content line fails the whole file with its line number.
#pragma once

#include <functional>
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

// Whether a property of this (upper-case) name is kept in its card.
using PropertyFilter = std::function<bool(std::string_view name)>;
using CardReceiver = std::function<void(VCard&& card)>;

// Each card handed on as soon as its END:VCARD is read, holding only the
// properties `keep` wants: the others are checked and dropped, so that a
// reader after a few properties holds one card of those at a time.
// Fails with FormatError, possibly after some cards were handed on.
void read_vcards(std::string_view bytes, const PropertyFilter& keep, const CardReceiver& receive);
// Every card with every property.
std::vector<VCard> read_vcards(std::string_view bytes);

// A text value with its escapes undone: \\ \, \; and \n (or \N).
std::string unescaped_text(std::string_view value);
// The parts of a structured value, split at separators not escaped, each
// part unescaped.
std::vector<std::string> value_parts(std::string_view value, char separator);

}  // namespace tamborix
