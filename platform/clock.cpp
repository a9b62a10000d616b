/*
 * Turns a calendar date into its weekday through chrono's day count, without reading the clock or
 * time zone.
 */
#include "platform/clock.h"

#include <chrono>

namespace qz {

uint16_t CalendarWeekday(int year, unsigned month, unsigned day) {
  using namespace std::chrono;
  const sys_days d{
      year_month_day{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}}};
  return static_cast<uint16_t>(weekday{d}.c_encoding());
}

}  // namespace qz
