// The program's file names and the texts its screens show, exactly as shown
// (misspellings and runs of blanks included), for the suites that drive it.
#pragma once

#include <string>

namespace tamborix::test_support {

inline const std::string occasion_file = "TAMBORIX";
inline const std::string temporary_file = "TEMP$$$";

inline const std::string main_menu_text =
    "ESCape to DOS        (S)earch another month       (U)pdate names/occasions";
inline const std::string count_up_text = "COUNT-UP TO 200 IN PROGRESS---->";
inline const std::string end_of_data = "***END OF DATA***";
inline const std::string month_prompt = "SELECT MONTH (1-12): ? ";

inline const std::string entry_menu_text = "(A)dd name, (D)elete name, ESCape to exit";
inline const std::string name_prompt = "Full Name of person:? ";
inline const std::string date_prompt = "DATE TO REMEMBER: (MM/DD) ? ";
inline const std::string occasion_prompt = "OCASSION FOR ABOVE DATE: ? ";
inline const std::string confirm_prompt = "IS ABOVE INFORMATION CORRECT (Y/N)  ? ";

inline const std::string delete_heading = "-----------NAME-----------";
inline const std::string offer_question = "IS THIS THE NAME YOU WISH TO DELETE?";

}  // namespace tamborix::test_support
