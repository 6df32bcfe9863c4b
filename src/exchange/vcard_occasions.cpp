#include "exchange/vcard_occasions.h"

#include <map>
#include <set>
#include <utility>

#include "exchange/ascii_case.h"

namespace tamborix {
namespace {

bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

int number_of(std::string_view digits) {
    int n = 0;
    for (const char c : digits) n = n * 10 + (c - '0');
    return n;
}

std::string trimmed(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t\n");
    if (start == std::string_view::npos) return {};
    const std::size_t end = text.find_last_not_of(" \t\n");
    return std::string(text.substr(start, end - start + 1));
}

// FN, else the parts of N in reading order: prefixes, given, additional,
// family, suffixes.
std::string name_of(const VCard& card) {
    if (const VCardProperty* fn = card.first("FN")) {
        std::string name = trimmed(unescaped_text(fn->value));
        if (!name.empty()) return name;
    }
    const VCardProperty* n = card.first("N");
    if (!n) return {};
    const std::vector<std::string> parts = value_parts(n->value, ';');
    std::string name;
    for (const std::size_t i : {3, 1, 2, 0, 4}) {
        if (i >= parts.size()) continue;
        // A part may be a list: "Anna,Maria".
        std::string part = parts[i];
        for (char& c : part)
            if (c == ',') c = ' ';
        part = trimmed(part);
        if (part.empty()) continue;
        if (!name.empty()) name.push_back(' ');
        name += part;
    }
    return name;
}

// The properties whose value is a day the card's person keeps each year.
struct CardDate {
    const char* property;
    const char* occasion;  // nullptr: named by the label of its group
};
constexpr CardDate card_dates[] = {
    {"BDAY", "BIRTHDAY"},
    {"ANNIVERSARY", "ANNIVERSARY"},
    {"X-ANNIVERSARY", "ANNIVERSARY"},
    {"X-EVOLUTION-ANNIVERSARY", "ANNIVERSARY"},
    {"X-KADDRESSBOOK-X-ANNIVERSARY", "ANNIVERSARY"},
    {"X-MS-ANNIVERSARY", "ANNIVERSARY"},
    {"X-ABDATE", nullptr},
};

const CardDate* card_date_of(const VCardProperty& property) {
    for (const CardDate& kind : card_dates)
        if (property.name == kind.property) return &kind;
    return nullptr;
}

// The X-ABLABEL of each group, read once per card: a card may hold many
// labelled dates.
std::map<std::string, std::string> labels_of(const VCard& card) {
    std::map<std::string, std::string> labels;
    for (const VCardProperty& property : card.properties)
        if (property.name == "X-ABLABEL" && !property.group.empty())
            labels.emplace(property.group, trimmed(unescaped_text(property.value)));
    return labels;
}

// The occasion a labelled date stands for. The address book's own labels
// come wrapped as "_$!<Anniversary>!$_"; a label the person typed, such as
// "Name day", is the occasion as it is. A date with no label, or with the
// book's "Other", is still a day that comes back each year in the person's
// life, which is what this program calls an anniversary; "OTHER" would say
// nothing in the listing.
BasicString occasion_of_label(std::string_view label) {
    if (label.starts_with("_$!<") && label.ends_with(">!$_"))
        label = label.substr(4, label.size() - 8);
    if (label.empty() || equal_ignoring_case(label, "Other") ||
        equal_ignoring_case(label, "Anniversary"))
        return BasicString("ANNIVERSARY");
    if (equal_ignoring_case(label, "Birthday")) return BasicString("BIRTHDAY");
    // Cut to the listing's occasion column, as the calendar's summaries are,
    // and without the blank the cut may leave at its end.
    const BasicString occasion =
        entered_field(imported_field(label).bytes().substr(0, occasion_width));
    return occasion.empty() ? BasicString("ANNIVERSARY") : occasion;
}

}  // namespace

std::variant<MonthDay, std::string> month_day_of_card_date(std::string_view value) {
    std::string text = trimmed(value);
    std::string_view date = text;
    // A date and time: the date is what counts.
    if (const std::size_t t = date.find_first_of("Tt"); t != std::string_view::npos)
        date = date.substr(0, t);
    int month = 0, day = 0;
    if (date.size() == 8 && all_digits(date)) {  // 19850412
        month = number_of(date.substr(4, 2));
        day = number_of(date.substr(6, 2));
    } else if (date.size() == 10 && all_digits(date.substr(0, 4)) && date[4] == '-' &&
               all_digits(date.substr(5, 2)) && date[7] == '-' && all_digits(date.substr(8, 2))) {
        month = number_of(date.substr(5, 2));  // 1985-04-12
        day = number_of(date.substr(8, 2));
    } else if (date.size() == 6 && date.starts_with("--") && all_digits(date.substr(2))) {
        month = number_of(date.substr(2, 2));  // --0412
        day = number_of(date.substr(4, 2));
    } else if (date.size() == 7 && date.starts_with("--") && all_digits(date.substr(2, 2)) &&
               date[4] == '-' && all_digits(date.substr(5, 2))) {
        month = number_of(date.substr(2, 2));  // --04-12
        day = number_of(date.substr(5, 2));
    } else if ((date.size() == 4 && all_digits(date)) ||
               (date.size() == 7 && all_digits(date.substr(0, 4)) && date[4] == '-' &&
                all_digits(date.substr(5))) ||
               (date.size() == 4 && date.starts_with("--") && all_digits(date.substr(2)))) {
        return std::string("no day in the date");  // 1985, 1985-04, --04
    } else if (date.size() == 5 && date.starts_with("---") && all_digits(date.substr(3))) {
        return std::string("no month in the date");  // ---12
    } else {
        return std::string("unreadable date");
    }
    if (!is_month_day(month, day)) return std::string("not a day of the calendar");
    return MonthDay{month, day};
}

namespace {

void add_occasions_of(const VCard& card, ImportBatch& batch) {
    const std::string name = name_of(card);
    const BasicString name_field = imported_field(name);
    if (name_field.empty()) {
        batch.skipped.push_back({card.line, {}, "no name"});
        return;
    }
    const std::map<std::string, std::string> labels = labels_of(card);
    // A card giving one day twice (an anniversary written both in the
    // standard and in its address book's own way) is one occasion.
    std::set<std::pair<std::string, std::string>> given;
    bool any_date = false;
    for (const VCardProperty& property : card.properties) {
        const CardDate* kind = card_date_of(property);
        if (!kind) continue;
        any_date = true;
        if (property.has_parameter_value("VALUE", "text")) {
            batch.skipped.push_back(
                {property.line, name, std::string(kind->property) + " given as text"});
            continue;
        }
        const auto day = month_day_of_card_date(property.value);
        if (const std::string* why = std::get_if<std::string>(&day)) {
            batch.skipped.push_back({property.line, name, *why});
            continue;
        }
        BasicString occasion(kind->occasion ? kind->occasion : "");
        if (!kind->occasion) {
            const auto label = labels.find(property.group);
            occasion =
                occasion_of_label(label == labels.end() ? std::string_view() : label->second);
        }
        const std::string date = date_field_of(std::get<MonthDay>(day));
        if (!given.emplace(date, occasion.str()).second) continue;
        batch.occasions.push_back(
            {{name_field, BasicString(date), occasion}, card.line, name, {}, false});
    }
    if (!any_date) batch.skipped.push_back({card.line, name, "no date"});
}

// The properties the occasions are made of.
bool gives_occasions(std::string_view name) {
    if (name == "FN" || name == "N" || name == "X-ABLABEL") return true;
    for (const CardDate& kind : card_dates)
        if (name == kind.property) return true;
    return false;
}

}  // namespace

ImportBatch occasions_of_cards(const std::vector<VCard>& cards) {
    ImportBatch batch;
    for (const VCard& card : cards) add_occasions_of(card, batch);
    return batch;
}

ImportBatch occasions_of_card_text(std::string_view bytes) {
    ImportBatch batch;
    read_vcards(bytes, gives_occasions, [&](VCard&& card) { add_occasions_of(card, batch); });
    return batch;
}

}  // namespace tamborix
