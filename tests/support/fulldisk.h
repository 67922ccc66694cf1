// A full file system for a test, made without root: a child process gets a
// user and a mount namespace of its own, mounts a 64 kB tmpfs on a folder,
// puts the given files there, fills what is left, and runs the test's work.
// Everything outside the folder is shared with the test, so the work leaves
// its findings there.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace corvina::test {

inline constexpr int kNoFullDisk = 250; // the namespaces could not be made

namespace detail {

inline bool WriteText(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return ok;
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), bytes.size()) == bytes.size();
    ::close(fd);
    return ok;
}

} // namespace detail

// Runs work in a child with a full 64 kB tmpfs at folder (which must exist),
// holding files (name -> bytes) before it was filled. Returns work's result,
// or kNoFullDisk when this machine does not allow the namespaces.
inline int RunOnFullDisk(const QString& folder, const std::map<QString, QByteArray>& files,
                         const std::function<int()>& work) {
    std::fflush(nullptr);
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    const pid_t child = ::fork();
    if (child < 0)
        return kNoFullDisk;
    if (child == 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            ::_exit(kNoFullDisk);
        detail::WriteText("/proc/self/setgroups", "deny");
        if (!detail::WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !detail::WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            ::_exit(kNoFullDisk);
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") != 0)
            ::_exit(kNoFullDisk);
        for (const auto& [name, bytes] : files)
            if (!detail::WriteBytes(folder + QLatin1Char('/') + name, bytes))
                ::_exit(kNoFullDisk);
        // Fill what is left, to the last byte.
        const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/filler")).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            ::_exit(kNoFullDisk);
        static const char block[4096] = {};
        while (::write(fd, block, sizeof block) > 0) {
        }
        while (::write(fd, block, 1) > 0) {
        }
        ::close(fd);
        ::_exit(work());
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// Runs program with args in the calling (child) process's namespaces;
// standard output and error go to the files named. Its exit status.
inline int RunProgram(const QString& program, const QStringList& args, const QString& out,
                      const QString& err) {
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString& a : args)
        storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray outName = QFile::encodeName(out);
    const QByteArray errName = QFile::encodeName(err);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int o = ::open(outName.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(errName.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(o, 1);
        ::dup2(e, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

} // namespace corvina::test
