#pragma once

// What a worker's process does: loads the libraries as the probe did, finds in them what the
// probe found, and takes part in the sweep with the functions its start settles.

#include "Board.h"
#include "Options.h"
#include "Tasks.h"

namespace check {

// Its value is the process's exit status.
int runWorkerProcess(const Options& options, Board& board, Slot& slot, const WorkerStart& start);

} // namespace check
