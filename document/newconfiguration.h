// What a new configuration starts from.
//
// A configuration belongs to one logger; the PC it is edited on keeps its own
// records beside it: the chosen port, bit rate and "Set System Time" choice,
// the table of present ports and the sensor catalogue. File New, Open and the
// command-line tool's reading of a file all start from the same new
// configuration, so the same file gives the same result everywhere.
#pragma once

#include "loggerconfig.h"

namespace corvina {

// The factory defaults for everything a file or a logger carries (the
// ConfigurationRecord), with the PC's own records (PcRecords) taken from
// current. Nothing else of current survives: not
// a previous file's values that the next file does not name, and not what a
// logger reported about itself (serial number, model, firmware, clock, serial
// driver list).
LoggerConfig NewConfiguration(const LoggerConfig& current);

} // namespace corvina
