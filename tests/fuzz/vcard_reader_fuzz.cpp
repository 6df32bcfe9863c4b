// Any bytes as contact cards, in any character set and folded anyhow,
// UTF-16 and UTF-32 files included: the reader either refuses them with a
// line inside the file or gives cards whose occasions are records the
// occasion file holds as they are, dated by a day of the calendar; and the
// occasions read a card at a time are those of all the cards read first.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "exchange/file_text.h"
#include "exchange/format_error.h"
#include "exchange/imported_occasion.h"
#include "exchange/vcard_occasions.h"
#include "exchange/vcard_reader.h"
#include "runtime/civil_date.h"
#include "store/record_line.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Gives the upper bound for line numbers. LF, CR LF and a lone CR each end a line; the CR of a
// pair is passed over so that the pair counts once. "a\r\nb" gives 2, and so does "a\n", as the
// empty line after the last line end is included.
int line_count(std::string_view bytes) {
    int lines = 1;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' ||
            (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')))
            ++lines;
    }
    return lines;
}

// A leading space is tested for apart from the comparison with storable_field, and the test for
// empty keeps code_at(0) off an empty field. An empty field passes, so callers that need text
// check for that first.
bool is_stored_as_it_is(const tamborix::BasicString& field) {
    return field.size() <= tamborix::max_stored_field && tamborix::storable_field(field) == field &&
           (field.empty() || field.code_at(0) != ' ');
}

// Puts both lists into one string in their order, so comparing two batches also compares the
// sequence and line of their entries. uid is not part of it.
std::string summary_of(const tamborix::ImportBatch& batch) {
    std::string summary;
    for (const auto& o : batch.occasions)
        summary += std::to_string(o.line) + o.who + "|" + o.record.name.str() + "|" +
                   o.record.date.str() + "|" + o.record.occasion.str() + "\n";
    for (const auto& s : batch.skipped)
        summary += std::to_string(s.line) + s.who + "|" + s.reason + "\n";
    return summary;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) return 0;
    std::string text;
    try {
        text = tamborix::utf8_of_file_text(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const tamborix::FormatError& e) {
        if (e.line() != 0) fail("wide text refused at a line");
        return 0;
    }
    // Counted in the converted text, which is what the readers get, and not in the raw bytes,
    // which differ for a UTF-16 file.
    const int lines = line_count(text);
    std::vector<tamborix::VCard> cards;
    try {
        cards = tamborix::read_vcards(text);
    } catch (const tamborix::FormatError& e) {
        if (e.line() < 0 || e.line() > lines) fail("a refusal names a line outside the file");
        try {
            tamborix::occasions_of_card_text(text);
            // fail aborts and throws nothing, so the handler below sees only the reader's own
            // refusal.
            fail("occasions read from cards refused");
        } catch (const tamborix::FormatError& again) {
            if (again.line() != e.line()) fail("the two readers refuse at different lines");
        }
        return 0;
    }
    // A text without a card must end in the refusal above, not in an empty list.
    if (cards.empty()) fail("cards read from no card");
    for (const auto& card : cards) {
        if (card.line < 1 || card.line > lines) fail("a card starts outside the file");
        if (card.version != "2.1" && card.version != "3.0" && card.version != "4.0")
            fail("a card of an unknown version");
        for (const auto& property : card.properties) {
            // A property may stand on its card's first line; its upper bound is the end of the
            // file, not the start of the next card.
            if (property.line < card.line || property.line > lines) fail("a property out of place");
            if (property.name.empty()) fail("a property without a name");
        }
    }
    const tamborix::ImportBatch batch = tamborix::occasions_of_cards(cards);
    for (const auto& occasion : batch.occasions) {
        const auto& r = occasion.record;
        if (r.name.empty() || !is_stored_as_it_is(r.name)) fail("a name the file would change");
        if (!tamborix::month_day_of(r.date.bytes())) fail("a date that names no day");
        // The listing's width is a limit on top of the one for stored fields.
        if (r.occasion.empty() || !is_stored_as_it_is(r.occasion) ||
            r.occasion.size() > tamborix::occasion_width)
            fail("an occasion the listing would not show whole");
        if (occasion.who.empty() || !occasion.uid.empty()) fail("a card's occasion misnamed");
    }
    for (const auto& skipped : batch.skipped)
        if (skipped.reason.empty()) fail("skipped without a reason");
    if (summary_of(tamborix::occasions_of_card_text(text)) != summary_of(batch))
        fail("the occasions read a card at a time differ");
    return 0;
}
