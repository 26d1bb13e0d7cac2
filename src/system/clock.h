// The clock: today's date as MM-DD-YYYY and the time of day as HH:MM:SS, local time.
#pragma once

#include <ctime>
#include <string>

namespace tarvo {

std::string date_text();
std::string time_text();
std::string date_form(int year, int month, int day);
// Hundredths of 50 or more add a second; the last half second of a day stays at 23:59:59.
std::string time_form(int hours, int minutes, int seconds, int hundredths);
std::string date_of(std::time_t moment);

}  // namespace tarvo
