#pragma once

#include <chrono>
#include <functional>

// Waiting out a file that another program holds for a moment. Virus
// scanners, indexers and backup agents open a freshly written file with no
// sharing for a fraction of a second; on Windows any open, move or delete of
// it fails meanwhile. Each such call is tried again in growing steps for a
// bounded time before it fails as it would have.
namespace thp::platform {

enum class Attempt { Done, Held };

// How long one call waits out a hold: 3 s, or the milliseconds the
// environment variable TRANSHORVAL_WAIT_MS gives (tests shorten it).
std::chrono::milliseconds holdBudget();

// How long the calls that put a failed replacement back wait out a hold: ten
// times as long, since tables left mixed are worse than a wait.
std::chrono::milliseconds undoBudget();

// The budget the calls of this thread wait for at most: holdBudget(), or
// what the innermost ScopedHoldBudget set.
std::chrono::milliseconds currentHoldBudget();

// Sets the budget of this thread's calls for the object's lifetime.
class ScopedHoldBudget {
 public:
  explicit ScopedHoldBudget(std::chrono::milliseconds budget);
  ~ScopedHoldBudget();
  ScopedHoldBudget(const ScopedHoldBudget&) = delete;
  ScopedHoldBudget& operator=(const ScopedHoldBudget&) = delete;

 private:
  std::chrono::milliseconds previous_;
  bool hadPrevious_;
};

// Calls attempt until it is Done, pausing between tries in growing steps
// (5 ms, doubled up to a quarter of a second) until currentHoldBudget() has
// passed; true when it was done. An attempt that throws ends the retrying.
bool retryWhileHeld(const std::function<Attempt()>& attempt);

}  // namespace thp::platform
