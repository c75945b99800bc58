#pragma once

namespace thp {

// How a run ended when it raised no error.
enum class RunOutcome { Finished, MissingInput };

}  // namespace thp
