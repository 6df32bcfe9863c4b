/*
 * Builds calendar text through libical's own components so that its bytes can serve as the
 * expected result. An event is made only when the record's date parses; it is then filled property
 * by property, printed and freed. Properties print in the order they are added, so that order is
 * part of the expected bytes. The header comes from printing a calendar without events and cutting
 * off its closing line.
 */
#include "libical_calendar_writer.h"

#include <libical/ical.h>

#include <memory>
#include <string_view>

#include "exchange/calendar_fields.h"
#include "exchange/cp437_text.h"
#include "exchange/imported_occasion.h"
#include "runtime/civil_date.h"

namespace tamborix {
namespace {

// A leap year, so that a start on 29 February exists.
constexpr int first_year = 2000;

struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};

icalproperty* text_property(const char* name, const std::string& value) {
    icalproperty* p = icalproperty_new_x(value.c_str());
    icalproperty_set_x_name(p, name);
    return p;
}

icalcomponent* event_of(const OccasionRecord& record, std::chrono::month_day day,
                        const std::string& uid, std::time_t now) {
    icalcomponent* event = icalcomponent_new_vevent();
    icalcomponent_add_property(event, icalproperty_new_uid(uid.c_str()));
    // Given in UTC as a date with time: 1798675200 prints as 20261231T000000Z.
    icalcomponent_add_property(event, icalproperty_new_dtstamp(icaltime_from_timet_with_zone(
                                          now, 0, icaltimezone_get_utc_timezone())));
    // A null date is a date without a time, so the start prints as a whole day, such as 20000314.
    icaltimetype start = icaltime_null_date();
    start.year = first_year;
    start.month = static_cast<int>(static_cast<unsigned>(day.month()));
    start.day = static_cast<int>(static_cast<unsigned>(day.day()));
    icalcomponent_add_property(event, icalproperty_new_dtstart(start));

    icalrecurrencetype rule;
    // Marks each BY list as empty; the struct is otherwise uninitialised and stray values would
    // enter the rule.
    icalrecurrencetype_clear(&rule);
    rule.freq = ICAL_YEARLY_RECURRENCE;
    // A plain yearly rule from 29 February would skip common years. Month 2 with day -1 means the
    // last day of February: the 28th in 2027, the 29th in 2028. The array maximum ends each list.
    if (day == std::chrono::February / 29) {
        rule.by_month[0] = 2;
        rule.by_month[1] = ICAL_RECURRENCE_ARRAY_MAX;
        rule.by_month_day[0] = -1;
        rule.by_month_day[1] = ICAL_RECURRENCE_ARRAY_MAX;
    }
    icalcomponent_add_property(event, icalproperty_new_rrule(rule));

    // Name and occasion are taken from the entered form, and the test for NONE below sees that
    // form; the day was parsed from the record as stored.
    const OccasionRecord entered = entered_record(record);
    const std::string name = utf8_from_cp437(entered.name.bytes());
    const std::string occasion = utf8_from_cp437(entered.occasion.bytes());
    const std::string summary =
        occasion.empty() || occasion == "NONE" ? name : name + ": " + occasion;
    if (!summary.empty())
        icalcomponent_add_property(event, icalproperty_new_summary(summary.c_str()));
    icalcomponent_add_property(event, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
    if (!name.empty()) icalcomponent_add_property(event, text_property(name_property, name));
    // NONE is left out of the summary but still written here; only an empty occasion gives no
    // property.
    if (!occasion.empty())
        icalcomponent_add_property(event, text_property(occasion_property, occasion));
    return event;
}

// Takes ownership of the component, whose properties are freed with it. The _r call hands over a
// buffer the caller must release, hence the copy first.
std::string text_of(icalcomponent* component) {
    std::unique_ptr<icalcomponent, ComponentFree> owned(component);
    char* text = icalcomponent_as_ical_string_r(component);
    std::string copied(text);
    icalmemory_free_buffer(text);
    return copied;
}

}  // namespace

std::string libical_calendar_header() {
    icalcomponent* calendar = icalcomponent_new_vcalendar();
    icalcomponent_add_property(calendar, icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar, icalproperty_new_prodid("-//tamborix//occasions//EN"));
    icalcomponent_add_property(calendar, icalproperty_new_calscale("GREGORIAN"));
    std::string text = text_of(calendar);
    constexpr std::string_view end = "END:VCALENDAR\r\n";
    // Relies on the printed text ending in exactly these 15 bytes, leaving the calendar open for
    // events.
    text.resize(text.size() - end.size());
    return text;
}

std::string libical_event(const OccasionRecord& record, const std::string& uid, std::time_t now) {
    const auto day = month_day_of(record.date.bytes());
    if (!day) return {};
    return text_of(event_of(record, *day, uid, now));
}

}  // namespace tamborix
