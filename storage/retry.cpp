/*
 * Works out how long a call may keep retrying and runs the retry loop. The budget is read from the
 * environment on every call rather than cached. A ScopedHoldBudget saves this thread's override
 * and restores it when destroyed, so nested scopes unwind in order. retryWhileHeld reads the
 * budget once, at entry.
 */
#include "storage/retry.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <thread>

namespace thp::platform {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kDefaultBudget{3000};
constexpr milliseconds kFirstStep{5};
constexpr milliseconds kLongestStep{250};
constexpr long long kLongestBudgetMs = 10 * 60 * 1000;

thread_local std::optional<milliseconds> scoped;

}  // namespace

milliseconds holdBudget() {
  const char* text = std::getenv("TRANSHORVAL_WAIT_MS");
  if (text == nullptr || *text == '\0') return kDefaultBudget;
  const std::string_view value(text);
  long long ms = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), ms);
  // Trailing text such as "50ms", a value too large for long long, or a negative number all fall
  // back to the 3 s default.
  if (error != std::errc() || end != value.data() + value.size() || ms < 0) return kDefaultBudget;
  // Capped at ten minutes: "900000" gives 600000 ms.
  return milliseconds(std::min(ms, kLongestBudgetMs));
}

milliseconds undoBudget() { return 10 * holdBudget(); }

milliseconds currentHoldBudget() { return scoped ? *scoped : holdBudget(); }

ScopedHoldBudget::ScopedHoldBudget(milliseconds budget)
    : previous_(scoped.value_or(milliseconds{0})), hadPrevious_(scoped.has_value()) {
  scoped = budget;
}

ScopedHoldBudget::~ScopedHoldBudget() {
  if (hadPrevious_)
    scoped = previous_;
  else
    scoped.reset();
}

bool retryWhileHeld(const std::function<Attempt()>& attempt) {
  using clock = std::chrono::steady_clock;
  // The deadline is fixed here, so a budget changed by an attempt does not affect this loop.
  const clock::time_point deadline = clock::now() + currentHoldBudget();
  milliseconds step = kFirstStep;
  for (;;) {
    if (attempt() == Attempt::Done) return true;
    const clock::time_point now = clock::now();
    if (now >= deadline) return false;
    // The sleep is clipped to the time left, so one last attempt runs right at the deadline before
    // the loop gives up.
    std::this_thread::sleep_for(std::min<clock::duration>(step, deadline - now));
    step = std::min(step * 2, kLongestStep);
  }
}

}  // namespace thp::platform
