// corvinasetup-cli report: the configuration report of a file as PDF, HTML or Markdown.
#pragma once

#include "commandline.h"

#include <QStringList>

namespace corvina {

extern const CommandSpec kReportCommand;

// report FILE OUT [--format md|html]: the format by OUT's extension or --format; OUT "-" writes
// HTML or Markdown to standard output. kExitUsage, kExitNoInput, kExitCantCreate.
int Report(const QStringList& args);

} // namespace corvina
