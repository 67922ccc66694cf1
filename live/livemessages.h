// The texts the live view shows: one table for the form and the command-line
// tool, so both say the same.
#pragma once

namespace corvina {

// The state line.
inline constexpr char kLiveStateRunning[] = "Running on %1 at %2 bit/s";
inline constexpr char kLiveStateStopped[] = "Stopped";
inline constexpr char kLiveExportDone[] = "%1 rows were saved to %2.";
inline constexpr char kLiveStateRows[] = "%1 rows";
inline constexpr char kLiveStateLastRow[] = "last row %1";
inline constexpr char kLiveStateNoRowYet[] = "no row yet";
inline constexpr char kLiveStateRecording[] = "recording to %1";
// Shown while running once no row came for kLiveSilenceWarningSeconds.
inline constexpr char kLiveStateSilent[] =
    "No row for %1 s: check the bit rate, and that the logger is not in service mode.";

// Rows whose number of values is not the number of data columns.
inline constexpr char kLiveMismatch[] =
    "rows carry %1 values, the table has %2 columns: retrieve the logger's configuration";
inline constexpr char kLiveMismatchCount[] = "%1 rows do not match the columns";

// Recording and export.
inline constexpr char kLiveRecordCaption[] = "Record Rows";
inline constexpr char kLiveRecordFailed[] = "Recording to %1 stopped: %2";
inline constexpr char kLiveRecordNotStarted[] = "Cannot record to %1: %2";
inline constexpr char kLiveExportCaption[] = "Save Rows As";
inline constexpr char kLiveExportFailed[] = "The rows were not saved to %1: %2";
inline constexpr char kLiveCsvFilter[] = "CSV files (*.csv);;All files (*)";

} // namespace corvina
