#include "exchange/calendar_reader.h"

#include <libical/ical.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "exchange/ascii_case.h"
#include "exchange/calendar_fields.h"
#include "exchange/format_error.h"
#include "exchange/month_day.h"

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

// Why an event gives no occasion, or nothing when it gives one.
std::optional<std::string> reason_to_skip(icalcomponent* event) {
    if (icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY))
        return "a changed occurrence of another event";
    if (icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED) return "cancelled";
    icalproperty* start = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (!start) return "no date";
    const icaltimetype day = icalproperty_get_dtstart(start);
    if (icaltime_is_null_time(day) || !is_month_day(day.month, day.day)) return "no date";
    if (icalproperty* rule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY)) {
        if (icalproperty_get_rrule(rule).freq != ICAL_YEARLY_RECURRENCE)
            return "repeats, but not yearly";
    } else if (!day.is_date) {
        return "neither yearly nor all-day";
    }
    return std::nullopt;
}

}  // namespace

ImportBatch occasions_of_calendar(std::string_view bytes) {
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
            if (const auto why = reason_to_skip(event)) {
                batch.skipped.push_back({line, who, *why});
                continue;
            }
            const BasicString name = imported_field(who);
            if (name.empty()) {
                batch.skipped.push_back({line, who, "no name"});
                continue;
            }
            BasicString occasion;
            if (own) {
                occasion = imported_field(own_occasion.value_or(""));
            } else {
                occasion = BasicString(imported_field(summary).bytes().substr(0, occasion_width));
            }
            const icaltimetype start = icalcomponent_get_dtstart(event);
            const char* uid = icalcomponent_get_uid(event);
            batch.occasions.push_back(
                {{name, BasicString(date_field_of({start.month, start.day})), occasion},
                 line,
                 who,
                 uid ? uid : "",
                 false});
        }
    }
    return batch;
}

}  // namespace tamborix
