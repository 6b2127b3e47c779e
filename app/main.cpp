// The executable's entry: runs one job on the real platform.
#include "control/run_job.h"
#include "recordio/posix_platform.h"

int main(int argc, char** argv) {
    peltovar::PosixPlatform platform(argc, argv);
    return peltovar::runJob(platform);
}
