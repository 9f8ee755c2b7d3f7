/*
 * Formats a byte count with binary units, dividing by 1024 until under 1024 or the unit is TiB;
 * 1536 gives "1.5 KiB".
 */
#include "core/text.h"

#include <cstdio>

std::string human(uint64_t bytes) {
  char buf[32];
  if (bytes < 1024) {
    std::snprintf(buf, sizeof buf, "%llu B", static_cast<unsigned long long>(bytes));
    return buf;
  }
  static const char* const units[] = {"KiB", "MiB", "GiB", "TiB"};
  double v = static_cast<double>(bytes);
  int unit = 0;
  do {
    v *= 1.0 / 1024;
    unit++;
  } while (v >= 1024 && unit < 4);
  std::snprintf(buf, sizeof buf, "%.1f %s", v, units[unit - 1]);
  return buf;
}
