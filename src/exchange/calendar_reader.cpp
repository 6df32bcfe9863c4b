#include "exchange/calendar_reader.h"

#include <libical/ical.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "exchange/ascii_case.h"
#include "exchange/calendar_fields.h"
#include "exchange/format_error.h"
#include "runtime/civil_date.h"

namespace tamborix {
namespace {

struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// The line each event begins on, in the order the events come.
std::vector<int> event_lines(std::string_view bytes) {
    std::vector<int> lines;
    int number = 1;
    std::size_t start = 0;
    while (start <= bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (equal_ignoring_case(line, "BEGIN:VEVENT")) lines.push_back(number);
        ++number;
        start = end + 1;
    }
    return lines;
}

std::optional<std::string> x_property(icalcomponent* event, const char* name) {
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_X_PROPERTY)) {
        const char* x_name = icalproperty_get_x_name(p);
        if (x_name && equal_ignoring_case(x_name, name)) {
            const char* value = icalproperty_get_x(p);
            return std::string(value ? value : "");
        }
    }
    return std::nullopt;
}

bool has_values(const short* values) {
    return values[0] != ICAL_RECURRENCE_ARRAY_MAX;
}

// The one value a list holds, or nothing when it holds none or several.
std::optional<short> only_value(const short* values) {
    if (!has_values(values) || values[1] != ICAL_RECURRENCE_ARRAY_MAX) return std::nullopt;
    return values[0];
}

// Whether a rule's months and days of the month name the start's day alone.
// A day counted from the month's end is taken in a leap year, so that the
// last day of February agrees with a start on 29 February.
bool on_the_start_day(const icalrecurrencetype& rule, const icaltimetype& start) {
    if (has_values(rule.by_month) && only_value(rule.by_month) != start.month) return false;
    if (!has_values(rule.by_month_day)) return true;
    // Days of the month without a month are days of every month.
    if (!has_values(rule.by_month)) return false;
    const std::optional<short> day = only_value(rule.by_month_day);
    if (!day) return false;
    using namespace std::chrono;
    const int length = static_cast<int>(
        static_cast<unsigned>((2000y / month(static_cast<unsigned>(start.month)) / last).day()));
    return *day == start.day || (*day < 0 && length + *day + 1 == start.day);
}

// The year of the rule's last occurrence, when the rule ends.
std::optional<int> last_year(const icalrecurrencetype& rule, const icaltimetype& start) {
    if (rule.count > 0) return start.year + rule.count - 1;
    if (icaltime_is_null_time(rule.until)) return std::nullopt;
    const bool before_start_day = rule.until.month < start.month ||
                                  (rule.until.month == start.month && rule.until.day < start.day);
    return rule.until.year - (before_start_day ? 1 : 0);
}

// Why a yearly rule gives no occasion on one day of every year from today.
std::optional<std::string> reason_to_skip_rule(const icalrecurrencetype& rule,
                                               const icaltimetype& start,
                                               std::chrono::year_month_day today) {
    if (rule.freq != ICAL_YEARLY_RECURRENCE) return "not yearly";
    if (rule.interval > 1) return "every " + std::to_string(rule.interval) + " years";
    if (has_values(rule.by_day) || has_values(rule.by_set_pos)) return "yearly on a weekday";
    if (has_values(rule.by_week_no)) return "yearly in a numbered week";
    if (has_values(rule.by_year_day)) return "yearly on a numbered day of the year";
    if (!on_the_start_day(rule, start)) return "yearly on other days than it starts on";
    if (const std::optional<int> last = last_year(rule, start)) {
        // Years as numbers first: a rule's last year may lie beyond the
        // years a calendar date holds.
        const int this_year = static_cast<int>(today.year());
        if (*last < this_year ||
            (*last == this_year &&
             occurrence_in(today.year(), *month_day_of(start.month, start.day)) < today))
            return "ended in " + std::to_string(*last);
    }
    return std::nullopt;
}

// Why an event gives no occasion, or nothing when it gives one.
std::optional<std::string> reason_to_skip(icalcomponent* event, std::chrono::year_month_day today) {
    if (icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY))
        return "a changed occurrence of another event";
    if (icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED) return "cancelled";
    icalproperty* start = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (!start) return "no date";
    const icaltimetype day = icalproperty_get_dtstart(start);
    if (icaltime_is_null_time(day) || !month_day_of(day.month, day.day)) return "no date";
    icalproperty* rule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
    if (!rule) return "a single event";
    return reason_to_skip_rule(icalproperty_get_rrule(rule), day, today);
}

// A summary as the export writes it, "NAME: OCCASION", or only the name.
// Split at the last ": ", so that a name holding one comes back whole when
// its occasion holds none.
struct SummaryFields {
    std::string name;
    std::optional<std::string> occasion;
};

SummaryFields fields_of_summary(const std::string& summary) {
    const std::size_t at = summary.rfind(": ");
    if (at == std::string::npos) return {summary, std::nullopt};
    return {summary.substr(0, at), summary.substr(at + 2)};
}

}  // namespace

ImportBatch occasions_of_calendar(std::string_view bytes, std::chrono::year_month_day today) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    const std::string text(bytes);
    const Component root(icalparser_parse_string(text.c_str()));
    if (!root) throw FormatError(0, "not an iCalendar file");
    std::vector<icalcomponent*> calendars;
    if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
        calendars.push_back(root.get());
    } else if (icalcomponent_isa(root.get()) == ICAL_XROOT_COMPONENT) {
        for (icalcomponent* c =
                 icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT);
             c; c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT))
            calendars.push_back(c);
    }
    if (calendars.empty()) throw FormatError(0, "not an iCalendar file");

    const std::vector<int> lines = event_lines(bytes);
    std::size_t event_number = 0;
    ImportBatch batch;
    for (icalcomponent* calendar : calendars) {
        for (icalcomponent* event =
                 icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
             event; event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
            const int line = event_number < lines.size() ? lines[event_number] : 0;
            ++event_number;
            const char* summary_text = icalcomponent_get_summary(event);
            const std::string summary = summary_text ? summary_text : "";
            const std::optional<std::string> own_name = x_property(event, name_property);
            const std::optional<std::string> own_occasion = x_property(event, occasion_property);
            // An exported record's own fields; an empty one is left out.
            const bool own = own_name || own_occasion;
            const std::string who = own ? own_name.value_or("") : summary;
            if (const auto why = reason_to_skip(event, today)) {
                batch.skipped.push_back({line, who, *why});
                continue;
            }
            // Without the record's own fields, the summary is read the way
            // the export writes it; one that is only a name says nothing of
            // the occasion.
            const SummaryFields read =
                own ? SummaryFields{own_name.value_or(""), own_occasion.value_or("")}
                    : fields_of_summary(summary);
            const BasicString name = imported_field(read.name);
            if (name.empty()) {
                batch.skipped.push_back({line, who, "no name"});
                continue;
            }
            const BasicString occasion = imported_field(read.occasion.value_or("NONE"));
            const icaltimetype start = icalcomponent_get_dtstart(event);
            const char* uid = icalcomponent_get_uid(event);
            batch.occasions.push_back(
                {{name, BasicString(date_field_of(*month_day_of(start.month, start.day))),
                  occasion},
                 line,
                 who,
                 uid ? uid : "",
                 !read.occasion});
        }
    }
    return batch;
}

}  // namespace tamborix
