// The dialog: the questions on the console, the answers into JobSettings, the
// echo records, the opening of the data and listing files, the checks on the
// table's size and the rule that chooses free format.
#pragma once

namespace peltovar {

class RecordIo;
struct JobSettings;

// Asks the questions and fills `settings`; opens DATA_UNIT (answer 1 only, and
// then sets tableUnit to DATA_UNIT) and LISTING_UNIT. Ends the run through a
// fatal stop or a run-time error.
void runDialog(RecordIo& io, JobSettings& settings, int& tableUnit);

}  // namespace peltovar
