// corvinasetup-cli's commands by name: the one entry the tool's main() and
// anything else that runs the tool's commands go through.
#pragma once

#include <QMessageLogContext>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace corvina {

// Runs the command line that follows the program's name: args[0] is the
// command, the rest its arguments. Writes what the command prints to
// standard output and standard error and returns the exit status
// (exitcodes.h). No command line, an unknown command, "--help" and "-h" are
// answered with the tool's usage. Never ends the process; the caller owns
// the Qt application object (a QGuiApplication for "report").
int RunCommandLine(const QStringList& args);

// The tool's message handler: warnings and worse go to standard error, one
// line each; the debug traces of the serial port and the tasks are for a
// debugger, not for the user of a shell tool.
void CliMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text);

} // namespace corvina
