#include "app/import_tally.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

#include "exchange/calendar_writer.h"
#include "store/record_line.h"

namespace tamborix {
namespace {

std::string line_of(const OccasionRecord& record) {
    return encode_record_line(record);
}

// A record's name and day alone, for entries that gave no occasion.
std::string name_day_of(const OccasionRecord& record) {
    return encode_record_line({record.name, record.date, BasicString()});
}

// The records the file holds, each found by its exported UID, its line and
// its name and day. Hash tables, so the cost grows with the file and the
// import, not their product.
class PresentRecords {
  public:
    explicit PresentRecords(const std::vector<OccasionRecord>& present) : m_present(present) {
        // Copies of one line are numbered as the export numbers them.
        std::unordered_map<std::string, int> copies;
        for (std::size_t i = 0; i < present.size(); ++i) {
            const std::string raw = line_of(present[i]);
            m_by_uid.emplace(event_uid(present[i], ++copies[raw]), i);
            const OccasionRecord entered = entered_record(present[i]);
            m_by_line.emplace(line_of(entered), i);
            m_by_name_day.emplace(name_day_of(entered), i);
        }
    }

    std::optional<std::size_t> holding(const ImportedOccasion& found,
                                       const OccasionRecord& entered) const {
        if (!found.uid.empty())
            if (const auto it = m_by_uid.find(found.uid); it != m_by_uid.end()) return it->second;
        const auto& table = found.occasion_guessed ? m_by_name_day : m_by_line;
        const auto it =
            table.find(found.occasion_guessed ? name_day_of(entered) : line_of(entered));
        if (it == table.end()) return std::nullopt;
        return it->second;
    }

    const OccasionRecord& operator[](std::size_t i) const { return m_present[i]; }

  private:
    const std::vector<OccasionRecord>& m_present;
    std::unordered_map<std::string, std::size_t> m_by_uid, m_by_line, m_by_name_day;
};

}  // namespace

Tally tally(const std::vector<FoundEntry>& found, const std::vector<OccasionRecord>& present) {
    const PresentRecords file(present);
    Tally t;
    // The entry each new record comes from, and the group of entries that
    // give it, once a second one does.
    std::vector<std::pair<std::size_t, OccasionRecord>> added;
    std::unordered_map<std::string, std::size_t> added_by_line, added_by_name_day;
    std::unordered_map<std::size_t, std::size_t> group_of_added;
    const auto join = [&](std::size_t first, std::size_t entry) {
        const auto [it, made] = group_of_added.emplace(first, t.same_records.size());
        if (made) t.same_records.push_back({added[first].second, {added[first].first}});
        t.same_records[it->second].entries.push_back(entry);
    };
    // Entries with an occasion first, so that one without matches a record
    // of its name and day from any entry, earlier or later.
    for (const bool guessed : {false, true}) {
        for (std::size_t i = 0; i < found.size(); ++i) {
            const ImportedOccasion& entry = found[i].occasion;
            if (entry.occasion_guessed != guessed) continue;
            const OccasionRecord record = entered_record(entry.record);
            if (const auto held = file.holding(entry, record)) {
                t.already_there.push_back({i, file[*held]});
                continue;
            }
            const std::string line = line_of(record);
            const auto& earlier = guessed ? added_by_name_day : added_by_line;
            if (const auto it = earlier.find(guessed ? name_day_of(record) : line);
                it != earlier.end()) {
                join(it->second, i);
                continue;
            }
            added_by_line.emplace(line, added.size());
            added_by_name_day.emplace(name_day_of(record), added.size());
            added.emplace_back(i, record);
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
