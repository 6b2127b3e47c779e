// The run sequence: one job from the banner to the stop.
#pragma once

namespace peltovar {

class Platform;

// Runs the program on the platform and returns the exit status. The command
// line comes first: --help, --version or a refused option is answered without
// opening any file (control/command_line.h). Otherwise the job runs, with the
// arguments that are not options as the names for blank file names, and with
// --csv FILE the CSV file (report/csv_file.h) and with --html FILE the page
// (report/html_page.h) besides everything else: 0 after
// the normal stop, 1 after a run-time error, 2 after a fatal stop of the
// program's own checks.
int runJob(Platform& platform);

}  // namespace peltovar
