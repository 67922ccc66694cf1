// Runs corvinasetup-cli for a test, and returns what a shell would see: the
// exit status and the bytes on standard output and standard error.
//
// RunCliInProcess() calls the tool's own command dispatch in this process,
// so that a command reaches the ports this process offers in memory
// (simmemoryline.h) and waits on their virtual clock; RunCliProcess() starts
// the built executable, for tests at the real pace on a pseudo-terminal and
// for what only a separate process shows.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace corvina::test {

struct CliRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

struct CliCall {
    // Where the command runs; empty: the test's own working directory.
    QString workingDirectory;
    // Variables set for the command; no value: removed for it.
    QList<std::pair<QByteArray, std::optional<QByteArray>>> environment;
    // Standard input; empty: /dev/null.
    QByteArray input;
    // For a started process: how long it may take before the test fails.
    int timeoutMs = 120000;
};

// Calls the tool's command dispatch with args (the command first) with
// standard input, output and error on files of its own, in the working
// directory and environment of `call`; afterwards the test process has its
// own back. Debug traces are dropped as the tool drops them. Makes a
// QCoreApplication when the process has none (and keeps it). Not for
// "report", which needs a QGuiApplication, nor "live", which takes the
// process's signals.
CliRun RunCliInProcess(const QStringList& args, const CliCall& call = {});

// Starts the executable at `program` with args and waits for it; a process
// that does not end within call.timeoutMs fails the test and is killed.
CliRun RunCliProcess(const QString& program, const QStringList& args, const CliCall& call = {});

} // namespace corvina::test
