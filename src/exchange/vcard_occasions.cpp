#include "exchange/vcard_occasions.h"

#include <array>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "exchange/ascii_case.h"
#include "runtime/civil_date.h"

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

// Group names are compared in any case.
std::string upper_case(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_upper(c);
    return out;
}

// FN, else the parts of N in reading order: prefixes, given, additional,
// family, suffixes. Each is the raw value of the card's first such
// property.
std::string name_of(std::string_view fn, std::string_view n) {
    if (std::string name = trimmed(unescaped_text(fn)); !name.empty()) return name;
    const std::vector<std::string> parts = value_parts(n, ';');
    std::string name;
    constexpr std::array<std::size_t, 5> reading_order{3, 1, 2, 0, 4};
    for (const std::size_t i : reading_order) {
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
    std::string_view property;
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

const CardDate* card_date_of(std::string_view property_name) {
    for (const CardDate& kind : card_dates)
        if (property_name == kind.property) return &kind;
    return nullptr;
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

std::variant<std::chrono::month_day, std::string> month_day_of_card_date(std::string_view value) {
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
    const auto found = month_day_of(month, day);
    if (!found) return std::string("not a day of the calendar");
    return *found;
}

namespace {

// The occasions of each card, worked out property by property as they are
// read: of a card's dates only the days found are kept until its end, when
// its name and labels are known, so that a card of many dates costs what
// it gives and not its properties.
class OccasionCollector final : public VCardEvents {
  public:
    explicit OccasionCollector(ImportBatch& batch) : m_batch(batch) {}

    void card_begins(int line) override {
        m_card = Card();
        m_card.line = line;
    }

    bool wants(std::string_view name) const override {
        return name == "FN" || name == "N" || name == "X-ABLABEL" || card_date_of(name);
    }

    void property_read(VCardProperty&& property) override {
        Card& card = m_card;
        if (property.name == "FN" || property.name == "N") {
            std::optional<std::string>& first = property.name == "FN" ? card.fn : card.n;
            if (!first) first = std::move(property.value);
            return;
        }
        if (property.name == "X-ABLABEL") {
            if (!property.group.empty())
                card.labels.emplace(upper_case(property.group),
                                    trimmed(unescaped_text(property.value)));
            return;
        }
        const CardDate* kind = card_date_of(property.name);
        card.any_date = true;
        if (property.has_parameter_value("VALUE", "text")) {
            skip(property.line, std::string(kind->property) + " given as text");
            return;
        }
        const auto day = month_day_of_card_date(property.value);
        if (const std::string* why = std::get_if<std::string>(&day)) {
            skip(property.line, *why);
            return;
        }
        const std::chrono::month_day found = std::get<std::chrono::month_day>(day);
        // A day given twice with one occasion (an anniversary written in the
        // standard way and in the address book's own) is one occasion.
        if (kind->occasion && !card.fixed
                                   .emplace(static_cast<unsigned>(found.month()) * 32 +
                                                static_cast<unsigned>(found.day()),
                                            kind->occasion)
                                   .second)
            return;
        card.days.push_back(
            {found, kind, kind->occasion ? std::string() : upper_case(property.group)});
    }

    void card_ends(const std::string&) override {
        Card& card = m_card;
        const std::string name = name_of(card.fn.value_or(""), card.n.value_or(""));
        const BasicString name_field = imported_field(name);
        if (name_field.empty()) {
            m_batch.skipped.push_back({card.line, {}, "no name"});
            return;
        }
        for (SkippedEntry& skipped : card.skipped) {
            skipped.who = name;
            m_batch.skipped.push_back(std::move(skipped));
        }
        std::set<std::pair<std::string, std::string>> given;
        for (const Day& day : card.days) {
            BasicString occasion(day.kind->occasion ? day.kind->occasion : "");
            if (!day.kind->occasion) {
                const auto label = card.labels.find(day.group);
                occasion = occasion_of_label(label == card.labels.end() ? std::string_view()
                                                                        : label->second);
            }
            const std::string date = date_field_of(day.day);
            if (!given.emplace(date, occasion.str()).second) continue;
            m_batch.occasions.push_back(
                {{name_field, BasicString(date), occasion}, card.line, name, {}, false});
        }
        if (!card.any_date) m_batch.skipped.push_back({card.line, name, "no date"});
    }

  private:
    // A card's dates that failed for one reason are named once, at the
    // first: the card is what the person looks for, and a card of a
    // million unreadable dates is one line of the report, not a million.
    void skip(int line, std::string reason) {
        for (const SkippedEntry& skipped : m_card.skipped)
            if (skipped.reason == reason) return;
        m_card.skipped.push_back({line, {}, std::move(reason)});
    }

    struct Day {
        std::chrono::month_day day;
        const CardDate* kind;
        std::string group;  // of a labelled date
    };
    struct Card {
        int line = 0;
        std::optional<std::string> fn, n;
        std::map<std::string, std::string> labels;  // the first of each group, upper case
        std::vector<Day> days;
        std::set<std::pair<int, std::string_view>> fixed;  // days of a fixed occasion
        std::vector<SkippedEntry> skipped;
        bool any_date = false;
    };

    ImportBatch& m_batch;
    Card m_card;
};

}  // namespace

ImportBatch occasions_of_cards(const std::vector<VCard>& cards) {
    ImportBatch batch;
    OccasionCollector collector(batch);
    for (const VCard& card : cards) {
        collector.card_begins(card.line);
        for (const VCardProperty& property : card.properties)
            if (collector.wants(property.name)) collector.property_read(VCardProperty(property));
        collector.card_ends(card.version);
    }
    return batch;
}

ImportBatch occasions_of_card_text(std::string_view bytes) {
    ImportBatch batch;
    OccasionCollector collector(batch);
    read_vcards(bytes, collector);
    return batch;
}

}  // namespace tamborix
