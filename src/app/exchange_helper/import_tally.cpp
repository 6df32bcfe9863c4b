#include "app/exchange_helper/import_tally.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "runtime/civil_date.h"
#include "runtime/fnv_hash.h"
#include "store/record_grammar.h"
#include "store/record_line.h"

namespace tamborix {
namespace {

std::string line_of(const OccasionRecord& record) {
    return encode_record_line(record);
}

// A record's name and day alone, for entries that gave no occasion: its
// line up to the occasion's opening quote. No field of a line holds a
// quote, so the quotes tell the fields apart.
std::string_view name_day_of(std::string_view line) {
    const std::size_t name_end = line.find('"', 1);
    return line.substr(0, line.find('"', name_end + 3) + 3);
}

// The hash an exported event's UID is made of: FNV-1a, 64 bits, over the
// record's line as stored.
std::uint64_t line_hash(std::string_view line) {
    return fnv1a(line);
}

// The hash and copy of a UID as the export makes them, "HASH@tamborix" for
// a record's first copy and "HASH-COPY@tamborix" for its later ones, with
// sixteen lower-case hexadecimal digits; nothing for any other UID.
std::optional<std::pair<std::uint64_t, int>> exported_uid(std::string_view uid) {
    constexpr std::string_view domain = "@tamborix";
    constexpr std::size_t digits = 16;
    if (!uid.ends_with(domain) || uid.size() < digits + domain.size()) return std::nullopt;
    uid.remove_suffix(domain.size());
    std::uint64_t hash = 0;
    for (const char c : uid.substr(0, digits)) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return std::nullopt;
        hash = hash << 4 | static_cast<std::uint64_t>(digit);
    }
    const std::string_view count = uid.substr(digits);
    if (count.empty()) return std::pair{hash, 1};
    // The count as the export writes it: no sign, no leading zero, from 2.
    if (count[0] != '-' || count.substr(1).starts_with('0')) return std::nullopt;
    long long copy = 0;
    for (const char c : count.substr(1)) {
        if (c < '0' || c > '9') return std::nullopt;
        copy = copy * 10 + (c - '0');
        if (copy > INT_MAX) return std::nullopt;
    }
    if (copy < 2) return std::nullopt;
    return std::pair{hash, static_cast<int>(copy)};
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// Whether a field would be stored otherwise when typed again: the entry
// screen drops the blanks around it.
bool has_blank_ends(std::string_view field) {
    return !field.empty() && (is_blank(field.front()) || is_blank(field.back()));
}

std::string_view without_blank_ends(std::string_view field) {
    while (!field.empty() && is_blank(field.front())) field.remove_prefix(1);
    while (!field.empty() && is_blank(field.back())) field.remove_suffix(1);
    return field;
}

struct ViewHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
// A key's place among the keys held.
using Slots = std::unordered_map<std::string, std::size_t, ViewHash, std::equal_to<>>;

constexpr std::size_t no_slot = static_cast<std::size_t>(-1);
constexpr int name_bits_log2 = 16;

}  // namespace

struct ImportTally::Keys {
    // Each entry's record as the entry screen stores it, and its line.
    std::vector<OccasionRecord> entered;
    std::vector<std::string> lines;
    // Each entry's slots: the one of its UID, when the export could have
    // given it, and the one of its line (its name and day when guessed).
    std::vector<std::size_t> uid_slot, key_slot;
    Slots by_line, by_name_day;
    std::map<std::pair<std::uint64_t, int>, std::size_t> by_uid;
    // The copies the file has shown so far of the lines the UIDs name.
    std::unordered_map<std::uint64_t, int> copies;
    // The first of the file's records holding each slot's key.
    std::vector<std::optional<OccasionRecord>> held;
    // A record's line as stored and as entered, their room reused.
    std::string stored_line, entered_line;
    // The bits of the entries' names as entered (name_bit).
    std::vector<std::uint64_t> names = std::vector<std::uint64_t>((1 << name_bits_log2) / 64);

    std::size_t slot_of(Slots& slots, std::string_view key) {
        if (const auto it = slots.find(key); it != slots.end()) return it->second;
        slots.emplace(std::string(key), held.size());
        held.emplace_back();
        return held.size() - 1;
    }

    // Whether an entry may have this name as entered: a bit for each name,
    // found from a few of its bytes, so that most of the file's records are
    // passed at the cost of a multiplication.
    static std::size_t name_bit(std::string_view name) {
        std::uint64_t head = 0, tail = 0;
        if (name.size() >= 8) {
            std::memcpy(&head, name.data(), 8);
            std::memcpy(&tail, name.data() + name.size() - 8, 8);
        } else {
            for (const char c : name) head = head << 8 | static_cast<unsigned char>(c);
        }
        std::uint64_t x = (head * 0x9e3779b97f4a7c15ULL) ^ (tail + name.size());
        x ^= x >> 29;
        x *= 0xbf58476d1ce4e5b9ULL;
        return static_cast<std::size_t>(x >> (64 - name_bits_log2));
    }
    void add_name(std::string_view name) {
        const std::size_t bit = name_bit(name);
        names[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
    bool may_be_named(std::string_view name) const {
        const std::size_t bit = name_bit(name);
        return (names[bit / 64] >> (bit % 64) & 1) != 0;
    }

    // Looks up a record whose fields are stored as they are but for the
    // blanks around them: `line`, when it is given, is its line.
    template <typename MakeRecord>
    void look_over_fields(std::string_view line, std::string_view name, std::string_view date,
                          std::string_view occasion, MakeRecord record) {
        // Most records are passed on their name alone.
        const std::string_view entered_name = without_blank_ends(name);
        if (copies.empty() && !may_be_named(entered_name)) return;
        // Mostly the line is the record as entered and serves as its own key.
        if (!line.empty() && entered_name.size() == name.size() && !has_blank_ends(date) &&
            !has_blank_ends(occasion)) {
            look_up(line, date, line, static_cast<std::size_t>(occasion.data() - line.data()), name,
                    record);
            return;
        }
        const auto make_line = [](std::string& into, std::string_view n, std::string_view d,
                                  std::string_view o) {
            into.assign(1, '"');
            into.append(n).append("\",\"").append(d).append("\",\"");
            const std::size_t name_day = into.size();
            into.append(o).append("\"\r\n");
            return name_day;
        };
        if (line.empty() && !copies.empty()) {
            make_line(stored_line, name, date, occasion);
            line = stored_line;
        }
        const std::size_t name_day = make_line(entered_line, entered_name, without_blank_ends(date),
                                               without_blank_ends(occasion));
        look_up(line, date, entered_line, name_day, entered_name, record);
    }

    // Looks a record of the file up among the keys: `raw` its line as
    // stored, which its UID is made of, `date` its date, `key` its line as
    // the entry screen would store it, of which the first `name_day` bytes
    // are its name and day, `name` its name as entered. `record` makes the
    // record, kept only when it is the first to hold a key.
    template <typename MakeRecord>
    void look_up(std::string_view raw, std::string_view date, std::string_view key,
                 std::size_t name_day, std::string_view name, MakeRecord record) {
        const auto hold = [&](std::size_t slot) {
            if (!held[slot]) held[slot] = record();
        };
        if (!copies.empty()) {
            const std::uint64_t hash = line_hash(raw);
            // The export numbers the copies of the records it gives an event.
            if (const auto seen = copies.find(hash); seen != copies.end() && month_day_of(date))
                if (const auto uid = by_uid.find({hash, ++seen->second}); uid != by_uid.end())
                    hold(uid->second);
        }
        if (!may_be_named(name)) return;
        if (!by_line.empty())
            if (const auto it = by_line.find(key); it != by_line.end()) hold(it->second);
        if (!by_name_day.empty())
            if (const auto it = by_name_day.find(key.substr(0, name_day)); it != by_name_day.end())
                hold(it->second);
    }
};

ImportTally::ImportTally(const std::vector<FoundEntry>& found)
    : m_found(found), m_keys(std::make_unique<Keys>()) {
    Keys& k = *m_keys;
    for (const FoundEntry& f : found) {
        const ImportedOccasion& entry = f.occasion;
        k.entered.push_back(entered_record(entry.record));
        k.lines.push_back(line_of(k.entered.back()));
        const std::string& line = k.lines.back();
        k.add_name(k.entered.back().name.bytes());
        k.key_slot.push_back(entry.occasion_guessed ? k.slot_of(k.by_name_day, name_day_of(line))
                                                    : k.slot_of(k.by_line, line));
        std::size_t uid = no_slot;
        if (const auto exported = exported_uid(entry.uid)) {
            const auto [it, made] = k.by_uid.emplace(*exported, k.held.size());
            if (made) k.held.emplace_back();
            uid = it->second;
            k.copies.emplace(exported->first, 0);
        }
        k.uid_slot.push_back(uid);
    }
}

ImportTally::~ImportTally() = default;

void ImportTally::look_over(PresentRecords& present) {
    // A choice may be asked again, of the file as it is by then.
    std::fill(m_keys->held.begin(), m_keys->held.end(), std::nullopt);
    for (auto& [hash, seen] : m_keys->copies) seen = 0;
    present.each([this](const WrittenRecord& written) { look_over(written); },
                 [this](const OccasionRecord& record) { look_over(record); });
}

void ImportTally::look_over(const WrittenRecord& written) {
    m_keys->look_over_fields(written.line, written.name, written.date, written.occasion,
                             [&written] {
                                 OccasionRecord r;
                                 fields_of_written_record(written, r);
                                 return r;
                             });
}

void ImportTally::look_over(const OccasionRecord& record) {
    const auto copy = [&] { return record; };
    // Stored as it is, but for the blanks around it.
    if (stores_unchanged(record.name.bytes()) && stores_unchanged(record.date.bytes()) &&
        stores_unchanged(record.occasion.bytes())) {
        m_keys->look_over_fields({}, record.name.bytes(), record.date.bytes(),
                                 record.occasion.bytes(), copy);
        return;
    }
    const std::string raw = m_keys->copies.empty() ? std::string() : line_of(record);
    const OccasionRecord entered = entered_record(record);
    const std::string key = line_of(entered);
    m_keys->look_up(raw, record.date.bytes(), key, name_day_of(key).size(), entered.name.bytes(),
                    copy);
}

Tally ImportTally::result() const {
    const Keys& k = *m_keys;
    const auto holding = [&](std::size_t entry) -> const OccasionRecord* {
        if (const std::size_t uid = k.uid_slot[entry]; uid != no_slot && k.held[uid])
            return &*k.held[uid];
        const auto& held = k.held[k.key_slot[entry]];
        return held ? &*held : nullptr;
    };
    Tally t;
    // The entry each new record comes from, and the group of entries that
    // give it, once a second one does.
    std::vector<std::pair<std::size_t, OccasionRecord>> added;
    std::unordered_map<std::string_view, std::size_t> added_by_line, added_by_name_day;
    std::unordered_map<std::size_t, std::size_t> group_of_added;
    const auto join = [&](std::size_t first, std::size_t entry) {
        const auto [it, made] = group_of_added.emplace(first, t.same_records.size());
        if (made) t.same_records.push_back({added[first].second, {added[first].first}});
        t.same_records[it->second].entries.push_back(entry);
    };
    // Entries with an occasion first, so that one without matches a record
    // of its name and day from any entry, earlier or later.
    for (const bool guessed : {false, true}) {
        for (std::size_t i = 0; i < m_found.size(); ++i) {
            if (m_found[i].occasion.occasion_guessed != guessed) continue;
            if (const OccasionRecord* held = holding(i)) {
                t.already_there.push_back({i, *held});
                continue;
            }
            const std::string_view line = k.lines[i];
            const auto& earlier = guessed ? added_by_name_day : added_by_line;
            if (const auto it = earlier.find(guessed ? name_day_of(line) : line);
                it != earlier.end()) {
                join(it->second, i);
                continue;
            }
            added_by_line.emplace(line, added.size());
            added_by_name_day.emplace(name_day_of(line), added.size());
            added.emplace_back(i, k.entered[i]);
        }
    }
    std::sort(added.begin(), added.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [entry, record] : added) t.to_add.push_back(std::move(record));
    std::sort(t.already_there.begin(), t.already_there.end(),
              [](const AlreadyThere& a, const AlreadyThere& b) { return a.entry < b.entry; });
    for (SameRecord& same : t.same_records) std::sort(same.entries.begin(), same.entries.end());
    std::sort(t.same_records.begin(), t.same_records.end(),
              [](const SameRecord& a, const SameRecord& b) { return a.entries[0] < b.entries[0]; });
    return t;
}

Tally tally(const std::vector<FoundEntry>& found, const std::vector<OccasionRecord>& present) {
    ImportTally counting(found);
    for (const OccasionRecord& record : present) counting.look_over(record);
    return counting.result();
}

std::string skipped_summary(const std::vector<std::string>& reasons) {
    std::string text = "skipped " + std::to_string(reasons.size());
    std::vector<std::pair<std::string, int>> counts;
    for (const std::string& reason : reasons) {
        auto it = std::find_if(counts.begin(), counts.end(),
                               [&](const auto& c) { return c.first == reason; });
        if (it == counts.end())
            counts.push_back({reason, 1});
        else
            ++it->second;
    }
    if (counts.size() == 1) return text + ": " + counts[0].first;
    for (std::size_t i = 0; i < counts.size(); ++i)
        text += (i == 0 ? ": " : ", ") + std::to_string(counts[i].second) + " " + counts[i].first;
    return text;
}

}  // namespace tamborix
