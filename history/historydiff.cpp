/*
 * Compares two stored versions of a logger's file. Each version is loaded into a fresh
 * LoggerConfig, the field differences are listed, and the values of secret fields are replaced by
 * a mask.
 */
#include "historydiff.h"

#include "configfields.h"
#include "tessarsetupdoc.h"

#include <QBuffer>

namespace corvina {

namespace {

LoggerConfig Read(const QByteArray& bytes) {
    LoggerConfig cfg;
    // Starts from a default configuration, so fields the file does not name keep their default
    // values.
    LoadHistoryFile(cfg, bytes);
    return cfg;
}

QString Masked(const QString& value) {
    // Any set value becomes four bullets, so neither its length nor its text shows; an empty value
    // stays empty, so set versus unset still shows.
    return value.isEmpty() ? QString() : QString(4, QChar(0x2022));
}

} // namespace

void LoadHistoryFile(LoggerConfig& cfg, const QByteArray& script) {
    // QBuffer needs a non-const array, hence the copy.
    QByteArray copy = script;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    LoadConfigScript(cfg, in);
}

bool IsSecretField(const QString& where, const QString& field) {
    const ConfigField* found = FindField(where, field);
    // A field that cannot be found counts as not secret.
    return found && found->secret;
}

std::vector<FieldDifference> HistoryDifferences(const QByteArray& first, const QByteArray& second) {
    std::vector<FieldDifference> list = CompareConfigs(Read(first), Read(second)).differences;
    for (FieldDifference& d : list) {
        if (IsSecretField(d.where, d.field)) {
            d.first = Masked(d.first);
            d.second = Masked(d.second);
        }
    }
    return list;
}

} // namespace corvina
