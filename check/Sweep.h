#pragma once

// The sweep: worker processes take the items of the plan from its queue, and the checker
// reaps them. A worker that a library crashed or hung is replaced, the call that did it
// counted as a failure of its function, and the sweep goes on after that call; when all are
// done, what the workers found is collected into the report.

#include "Children.h"
#include "Options.h"
#include "Report.h"

#include <functional>
#include <string>

namespace check {

// `progress` is told the done fraction now and then. Empty, or why the sweep did not finish.
std::string sweep(const Options& options, CheckReport& report,
                  const std::function<void(double)>& progress, Children& children);

} // namespace check
