// The configuration report: a summary of one logger configuration that a
// technician files with the station's papers.
//
// The report is built once as rows of cells (BuildConfigReport) and only then
// rendered, as HTML, Markdown or pages (reportrender.h), so every form of it
// shows the same values. Rows that are not in use are left out: unmeasured
// inputs, outputs without an input, early-warning rules of type NONE, empty
// SMS numbers. Passwords and the SIM PIN never appear: a set one reads
// kMaskedSecret, an unset one is empty. Numbers are written as the C library
// writes them, whatever the process locale.
#pragma once

#include "loggerconfig.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace corvina {

// What a set password or PIN reads in the report.
inline const QString kMaskedSecret = QString(4, QChar(0x2022));

struct ReportColumn {
    QString title;
    bool numeric = false; // aligned right
};

struct ReportTable {
    QString caption; // above the table; may be empty
    std::vector<ReportColumn> columns;
    std::vector<QStringList> rows; // each as many cells as there are columns
    QString emptyText;             // shown instead of a table without rows
};

struct ReportSection {
    QString heading;
    std::vector<ReportTable> tables;
};

struct ConfigReport {
    QString title;                                  // "Configuration report"
    std::vector<std::pair<QString, QString>> facts; // the title block, label and value
    std::vector<ReportSection> sections;
    QString runningHead; // the page header's text
    QString printed;     // the date of printing as shown
};

struct ReportSource {
    QString fileName;  // the document's title ("Untitled" for a new one)
    QDateTime printed; // when the report is made
};

ConfigReport BuildConfigReport(const LoggerConfig& cfg, const ReportSource& source);

} // namespace corvina
