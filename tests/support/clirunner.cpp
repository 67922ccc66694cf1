/*
 * Runs the command-line tool for a test, either inside this process or as a child process, and
 * collects its exit code and the bytes it wrote to standard output and standard error.
 * RunCliInProcess first makes sure a QCoreApplication exists and changes to the call's working
 * directory. Inside one scope it applies the call's environment and puts temporary files behind
 * standard input, output and error. It then calls RunCommandLine with the tool's message handler
 * installed. Because locals are destroyed in reverse order, the descriptors come back before the
 * environment does, and the old working directory is restored last. RunCliProcess passes the same
 * settings to a QProcess and waits for it with the call's timeout.
 */
#include "clirunner.h"

#include "clidispatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace corvina::test {

namespace {

// A file behind one of the standard descriptors while the command runs; the
// test's own descriptor comes back when it goes.
class RedirectedDescriptor {
public:
    // If tmpfile fails, the test is marked failed and the descriptor is left untouched, with
    // m_Saved still -1, so Restore only returns an empty array. Content is written and rewound so
    // the command reads it from the start. Empty content leaves an empty file, which the output
    // descriptors use.
    RedirectedDescriptor(int fd, const QByteArray& content) : m_Fd(fd) {
        m_File = std::tmpfile();
        EXPECT_NE(m_File, nullptr);
        if (!m_File)
            return;
        if (!content.isEmpty()) {
            std::fwrite(content.constData(), 1, size_t(content.size()), m_File);
            std::fflush(m_File);
            std::rewind(m_File);
        }
        // The test's own descriptor is duplicated before dup2 replaces it, so that Restore has
        // something to put back.
        m_Saved = ::dup(fd);
        EXPECT_GE(m_Saved, 0);
        EXPECT_EQ(::dup2(fileno(m_File), fd), fd);
    }
    // Opens a device such as /dev/null for reading. Once dup2 has made fd refer to it, the opened
    // descriptor is closed. m_File stays null here, so Restore gives back no bytes.
    RedirectedDescriptor(int fd, const char* device) : m_Fd(fd) {
        const int opened = ::open(device, O_RDONLY | O_CLOEXEC);
        EXPECT_GE(opened, 0) << device;
        m_Saved = ::dup(fd);
        EXPECT_GE(m_Saved, 0);
        EXPECT_EQ(::dup2(opened, fd), fd);
        ::close(opened);
    }
    RedirectedDescriptor(const RedirectedDescriptor&) = delete;
    RedirectedDescriptor& operator=(const RedirectedDescriptor&) = delete;
    // Restore does its work only once, because it resets m_Saved to -1. Calling it here therefore
    // does nothing when the runner has already restored the descriptor.
    ~RedirectedDescriptor() {
        Restore();
        if (m_File)
            std::fclose(m_File);
    }

    // Puts the test's descriptor back and returns what the command wrote.
    QByteArray Restore() {
        // Only the first call swaps the descriptor back. Later calls just read the file again.
        if (m_Saved >= 0) {
            ::dup2(m_Saved, m_Fd);
            ::close(m_Saved);
            m_Saved = -1;
        }
        QByteArray bytes;
        if (!m_File)
            return bytes;
        // The file position is rewound to the start before reading, so every call returns the
        // whole capture, read in 4096-byte chunks.
        std::rewind(m_File);
        char buffer[4096];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, m_File)) > 0)
            bytes.append(buffer, qsizetype(got));
        return bytes;
    }

private:
    // m_Fd is the standard descriptor being replaced; m_File is the temporary file, null for the
    // device form; m_Saved is the test's duplicate, or -1 when nothing is waiting to be restored.
    const int m_Fd;
    std::FILE* m_File = nullptr;
    int m_Saved = -1;
};

// The environment variables of a call, set while it lives and then as they
// were.
class ScopedEnvironment {
public:
    // For each variable it stores whether the variable was set and its old value, and only then
    // applies the new one. The optional tells "unset" apart from "set to an empty value".
    explicit ScopedEnvironment(const CliCall& call) {
        for (const auto& [name, value] : call.environment) {
            m_Saved.append({name, qEnvironmentVariableIsSet(name.constData())
                                      ? std::optional<QByteArray>(qgetenv(name.constData()))
                                      : std::nullopt});
            Set(name, value);
        }
    }
    // Restoring in reverse order makes a name listed twice end at its original value. For example,
    // with FOO unset and the call listing FOO=a then FOO=b, the saved list is [unset, a]; undoing
    // it goes to a, then to unset.
    ~ScopedEnvironment() {
        for (auto it = m_Saved.crbegin(); it != m_Saved.crend(); ++it)
            Set(it->first, it->second);
    }

private:
    static void Set(const QByteArray& name, const std::optional<QByteArray>& value) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }

    QList<std::pair<QByteArray, std::optional<QByteArray>>> m_Saved;
};

// argc and argv are static because QCoreApplication keeps references to them for as long as it
// exists.
void EnsureApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "corvinasetup-cli";
    static char* argv[] = {name, nullptr};
    // Lives as long as the process, as the tool's does.
    new QCoreApplication(argc, argv);
}

} // namespace

CliRun RunCliInProcess(const QStringList& args, const CliCall& call) {
    EnsureApplication();
    const QString here = QDir::currentPath();
    if (!call.workingDirectory.isEmpty())
        EXPECT_TRUE(QDir::setCurrent(call.workingDirectory)) << qPrintable(call.workingDirectory);
    CliRun run;
    {
        const ScopedEnvironment environment(call);
        // Flushes every stdio stream so the test's own buffered output is written out before the
        // descriptors are swapped, rather than ending up in the captured files.
        std::fflush(nullptr);
        // Both branches produce a prvalue, so guaranteed copy elision builds the object in place,
        // even though copying is deleted.
        RedirectedDescriptor in = call.input.isEmpty()
                                      ? RedirectedDescriptor(STDIN_FILENO, "/dev/null")
                                      : RedirectedDescriptor(STDIN_FILENO, call.input);
        RedirectedDescriptor out(STDOUT_FILENO, QByteArray());
        RedirectedDescriptor err(STDERR_FILENO, QByteArray());
        const QtMessageHandler before = qInstallMessageHandler(CliMessageHandler);
        run.exitCode = RunCommandLine(args);
        qInstallMessageHandler(before);
        // The command's buffered stdio output is flushed into the files before they are read back.
        std::fflush(stdout);
        std::fflush(stderr);
        run.out = out.Restore();
        run.err = err.Restore();
        in.Restore();
    }
    // Runs after the scope has closed, that is, after the descriptors and the environment have
    // been restored.
    QDir::setCurrent(here);
    return run;
}

CliRun RunCliProcess(const QString& program, const QStringList& args, const CliCall& call) {
    QProcess process;
    if (!call.workingDirectory.isEmpty())
        process.setWorkingDirectory(call.workingDirectory);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : call.environment) {
        if (value)
            env.insert(QString::fromLocal8Bit(name), QString::fromLocal8Bit(*value));
        else
            env.remove(QString::fromLocal8Bit(name));
    }
    process.setProcessEnvironment(env);
    // With no input the child reads the null device. Otherwise the input is written after start,
    // and the write channel is closed so the program sees end of file.
    if (call.input.isEmpty())
        process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, args);
    if (!call.input.isEmpty()) {
        process.write(call.input);
        process.closeWriteChannel();
    }
    const bool finished = process.waitForFinished(call.timeoutMs);
    EXPECT_TRUE(finished) << qPrintable(program) << ' ' << qPrintable(args.join(' '));
    // A child that did not finish is killed and reaped, so the exit code and output below come
    // from the ended process.
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace corvina::test
