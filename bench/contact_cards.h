// An address book's export for the import figure: vCard 3.0 cards with
// realistic names (some with letters beyond ASCII), each with a birthday and
// every fourth with an anniversary too, as Google Contacts and Apple
// Contacts write them. Every card's name is its own.
#pragma once

#include <cstddef>
#include <string>

namespace tamborix::bench {

std::string contact_cards(std::size_t count);

// Writes the cards to the file at path, replacing it; false on failure.
bool write_contact_cards(const std::string& path, std::size_t count);

}  // namespace tamborix::bench
