#include "exchange/calendar_writer.h"

#include <libical/ical.h>

#include <cstdint>
#include <memory>
#include <string_view>

#include "exchange/calendar_fields.h"
#include "exchange/cp437_text.h"
#include "exchange/imported_occasion.h"
#include "exchange/month_day.h"
#include "store/record_line.h"

namespace tamborix {
namespace {

// The year the events start in: a leap year, so 29 February is a day of it.
constexpr int first_year = 2000;

struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};

icalproperty* text_property(const char* name, const std::string& value) {
    icalproperty* p = icalproperty_new_x(value.c_str());
    icalproperty_set_x_name(p, name);
    return p;
}

icalcomponent* event_of(const OccasionRecord& record, MonthDay day, const std::string& uid,
                        std::time_t now) {
    icalcomponent* event = icalcomponent_new_vevent();
    icalcomponent_add_property(event, icalproperty_new_uid(uid.c_str()));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(icaltime_from_timet_with_zone(
                                          now, 0, icaltimezone_get_utc_timezone())));
    icaltimetype start = icaltime_null_date();
    start.year = first_year;
    start.month = day.month;
    start.day = day.day;
    icalcomponent_add_property(event, icalproperty_new_dtstart(start));

    icalrecurrencetype rule;
    icalrecurrencetype_clear(&rule);
    rule.freq = ICAL_YEARLY_RECURRENCE;
    if (day.month == 2 && day.day == 29) {
        // The last day of February: 29 February in leap years, 28 otherwise.
        rule.by_month[0] = 2;
        rule.by_month[1] = ICAL_RECURRENCE_ARRAY_MAX;
        rule.by_month_day[0] = -1;
        rule.by_month_day[1] = ICAL_RECURRENCE_ARRAY_MAX;
    }
    icalcomponent_add_property(event, icalproperty_new_rrule(rule));

    // The fields as reading them back gives them: calendar readers drop the
    // blanks around a value, and so does the import.
    const OccasionRecord entered = entered_record(record);
    const std::string name = utf8_from_cp437(entered.name.bytes());
    const std::string occasion = utf8_from_cp437(entered.occasion.bytes());
    const std::string summary =
        occasion.empty() || occasion == "NONE" ? name : name + ": " + occasion;
    if (!summary.empty())
        icalcomponent_add_property(event, icalproperty_new_summary(summary.c_str()));
    icalcomponent_add_property(event, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
    // A property with an empty value is no property: an empty field is left out.
    if (!name.empty()) icalcomponent_add_property(event, text_property(name_property, name));
    if (!occasion.empty())
        icalcomponent_add_property(event, text_property(occasion_property, occasion));
    return event;
}

// FNV-1a, 64 bits, over the record's line as stored.
std::uint64_t line_hash(const OccasionRecord& record) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : encode_record_line(record)) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::string uid_of(std::uint64_t hash, int copy) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string uid;
    for (int shift = 60; shift >= 0; shift -= 4) uid.push_back(hex[(hash >> shift) & 0xF]);
    if (copy > 1) uid.append(1, '-').append(std::to_string(copy));
    return uid.append("@tamborix");
}

// libical's text of a component, freed with the component.
std::string text_of(icalcomponent* component) {
    std::unique_ptr<icalcomponent, ComponentFree> owned(component);
    char* text = icalcomponent_as_ical_string_r(component);
    std::string copied(text);
    icalmemory_free_buffer(text);
    return copied;
}

constexpr std::string_view calendar_end = "END:VCALENDAR\r\n";

}  // namespace

std::string CalendarWriter::header() {
    icalcomponent* calendar = icalcomponent_new_vcalendar();
    icalcomponent_add_property(calendar, icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar, icalproperty_new_prodid("-//tamborix//occasions//EN"));
    icalcomponent_add_property(calendar, icalproperty_new_calscale("GREGORIAN"));
    std::string text = text_of(calendar);
    // The events go between the calendar's properties and its end.
    text.resize(text.size() - calendar_end.size());
    return text;
}

std::string CalendarWriter::footer() {
    return std::string(calendar_end);
}

bool CalendarWriter::append_event(const OccasionRecord& record, std::string& text) {
    const auto day = month_day_of(record.date.bytes());
    if (!day) return false;
    const std::uint64_t hash = line_hash(record);
    text += text_of(event_of(record, *day, uid_of(hash, m_copies.next(hash)), m_now));
    return true;
}

std::string event_uid(const OccasionRecord& record, int copy) {
    return uid_of(line_hash(record), copy);
}

ExportedCalendar calendar_of(const std::vector<OccasionRecord>& records, std::time_t now) {
    ExportedCalendar exported;
    CalendarWriter writer(now);
    exported.text = CalendarWriter::header();
    for (std::size_t i = 0; i < records.size(); ++i)
        if (!writer.append_event(records[i], exported.text)) exported.left_out.push_back(i);
    exported.text += CalendarWriter::footer();
    return exported;
}

}  // namespace tamborix
