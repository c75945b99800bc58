/*
 * Turns an hours figure into the hours kept and a sessions string: a '1' per started hour up to
 * thirteen, a leading count of hours beyond, and a half mark for any fraction.
 */
#include "export/sessions.hpp"

#include <cmath>
#include <limits>

#include "base/error.hpp"
#include "base/text.hpp"
#include "formats/numbers.hpp"

namespace thp::exporter {

Sessions sessionsFromHours(std::string_view text, char decimalSeparator) {
  const double read = numbers::toDouble(text, decimalSeparator);
  if (std::fabs(read) > double{std::numeric_limits<float>::max()})
    throw Error("'" + text::fromCp1252(text) + "' no es un valor punto flotante válido");
  float hours = static_cast<float>(read);
  // Taken before zero becomes one, so "0" keeps 1 hour yet gives "1½".
  const float whole = std::trunc(hours);
  if (hours == 0.0f) hours = 1.0f;

  double started = std::ceil(double{hours});
  std::string sessions;
  // For 20.5: ceil gives 21, so "8", then thirteen '1's, then the half.
  if (started > 13) {
    sessions = numbers::formatFixed(started - 13, 0, '.');
    started = 13;
  }
  if (started > 0) sessions.append(static_cast<std::size_t>(started), '1');
  if (hours != whole) sessions.push_back('\xBD');
  return {hours, std::move(sessions)};
}

}  // namespace thp::exporter
