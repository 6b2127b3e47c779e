// The run sequence: one job from the banner to the stop.
#pragma once

namespace peltovar {

class Platform;

// Runs the job on the platform and returns the exit status: 0 after the
// normal stop, 1 after a run-time error, 2 after a fatal stop of the
// program's own checks.
int runJob(Platform& platform);

}  // namespace peltovar
