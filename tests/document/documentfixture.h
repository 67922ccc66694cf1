// A document over a configuration of its own, made new in a temporary
// working folder (where no sensor catalogue lies), with the task word clear.
#pragma once

#include "activity.h"
#include "tessarsetupdoc.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvina::test {

class DocumentFixture : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ActivityFlags = 0;
        // The catalogue is read from the working directory; keep it out of the way.
        saved_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
        ASSERT_TRUE(doc_.OnNewDocument());
    }
    void TearDown() override {
        ActivityFlags = 0;
        QDir::setCurrent(saved_);
    }

    QString Path(const char* name) const { return dir_.filePath(name); }

    static QByteArray Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void Write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir dir_;
    QString saved_;
    LoggerConfig cfg_;
    CTessarSetupDoc doc_{cfg_};
};

} // namespace corvina::test
