/*
 * Builds the whole address book in memory from the card's index alone, so the same count gives the
 * same bytes each time, and writes it out in one go. Names, dates and the optional anniversary all
 * come from remainders of that index.
 */
#include "contact_cards.h"

#include <array>
#include <cstdio>
#include <fstream>

namespace tamborix::bench {

namespace {

constexpr std::array<const char*, 40> given_names = {
    "Anna",    "Peter",  "José",   "Zoë",      "Mohammed", "Olga",   "Liam",    "Sofia",
    "Jürgen",  "Amélie", "Chen",   "Fatima",   "Noah",     "Ingrid", "Mateo",   "Aiko",
    "Lucas",   "Eva",    "Dmitri", "Nadia",    "Oliver",   "Chloé",  "Ahmed",   "Maria",
    "William", "Hannah", "Björn",  "Isabella", "Kwame",    "Lena",   "Rafael",  "Yuki",
    "Thomas",  "Marta",  "Søren",  "Priya",    "Daniel",   "Elif",   "Patrick", "Agnieszka"};
constexpr std::array<const char*, 25> family_names = {
    "Smith",        "Müller",   "García",       "Kowalski",  "Nguyen", "Johansson", "Rossi",
    "Dubois",       "O'Brien",  "Fernández",    "Schneider", "Tanaka", "Novák",     "Andersen",
    "Papadopoulos", "Yilmaz",   "Van der Berg", "Ivanova",   "Okafor", "Lindqvist", "Moreau",
    "Costa",        "Hoffmann", "Sánchez",      "Wójcik"};

}  // namespace

std::string contact_cards(std::size_t count) {
    std::string cards;
    for (std::size_t i = 0; i < count; ++i) {
        const char* given = given_names[i % given_names.size()];
        // The given name changes with each card, the family name after every 40: card 39 is
        // Agnieszka Smith, card 40 Anna Müller. Card 1000 comes round to Anna Smith again and gets
        // the suffix 1000.
        const char* family = family_names[(i / given_names.size()) % family_names.size()];
        // Past the 1,000 name pairs a number keeps the names apart.
        std::string suffix;
        if (i >= given_names.size() * family_names.size())
            suffix.append(" ").append(std::to_string(i));
        // Days come out as 1, 8, 15 or 22, so they exist in every month; card 5 is born
        // 1945-06-08.
        char birthday[16];
        std::snprintf(birthday, sizeof birthday, "%04zu-%02zu-%02zu", 1940 + i % 70, i % 12 + 1,
                      i * 7 % 28 + 1);
        cards += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
        cards += std::string("FN:") + given + " " + family + suffix + "\r\n";
        cards += std::string("N:") + family + suffix + ";" + given + ";;;\r\n";
        cards += std::string("BDAY:") + birthday + "\r\n";
        cards += "EMAIL;TYPE=INTERNET:person" + std::to_string(i) + "@example.com\r\n";
        if (i % 4 == 0) {
            char anniversary[16];
            // The day stays within 28, valid even in February: card 4 gives 1974-10-17.
            std::snprintf(anniversary, sizeof anniversary, "%04zu-%02zu-%02zu", 1970 + i % 50,
                          (i + 5) % 12 + 1, i * 11 % 28 + 1);
            // The shared item1 prefix ties this date to the label on the next line.
            cards += std::string("item1.X-ABDATE:") + anniversary + "\r\n";
            cards += "item1.X-ABLabel:_$!<Anniversary>!$_\r\n";
        }
        cards += "END:VCARD\r\n";
    }
    return cards;
}

bool write_contact_cards(const std::string& path, std::size_t count) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string cards = contact_cards(count);
    out.write(cards.data(), static_cast<std::streamsize>(cards.size()));
    out.close();
    // Tested after the close, so a failed open, write or final flush gives false.
    return static_cast<bool>(out);
}

}  // namespace tamborix::bench
