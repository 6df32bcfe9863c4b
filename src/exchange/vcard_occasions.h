// The occasions of contact cards: each birthday, anniversary and labelled
// date with the contact's name.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "exchange/imported_occasion.h"
#include "exchange/vcard_reader.h"

namespace tamborix {

// The day of a card's date (a BDAY, ANNIVERSARY or X-ABDATE value), or why
// it has none.
std::variant<std::chrono::month_day, std::string> month_day_of_card_date(std::string_view value);

ImportBatch occasions_of_cards(const std::vector<VCard>& cards);
// The same, read from the file's text a card at a time and keeping only the
// properties occasions are made of. Fails with FormatError.
ImportBatch occasions_of_card_text(std::string_view bytes);

}  // namespace tamborix
