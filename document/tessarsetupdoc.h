// The document: the configuration as a file. It makes a new configuration,
// opens configuration files into the model and saves the model as one. The
// model itself is the LoggerConfig the document is given (the process-wide
// theConfig in the program), not a member.
#pragma once

#include "loggerconfig.h"
#include "savedstate.h"

#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

namespace corvina {

// What the document needs from the window that shows it.
class CDocumentViews {
public:
    virtual ~CDocumentViews() = default;
    // Creates the forms that are not created yet (called by every new document).
    virtual void CreateViews() = 0;
    // The visible form stores its controls into the model. A validation
    // failure shows its message, leaves the focus in the failing box and
    // returns false: whatever asked for the store does not go on.
    virtual bool StoreActiveView() = 0;
};

struct LoadReport {
    int linesRead = 0;       // lines handed to the parser
    int linesSkipped = 0;    // lines of 128 bytes or more, left out whole
    int linesKnown = 0;      // lines that named something of the configuration
    bool lfLineEnds = false; // the file has no CR LF; each LF was read as one
    bool empty = true;       // the file holds no byte at all
};

// What a user should be told about a file that was read: one sentence per
// remark (skipped lines, LF line ends), none for a file read as it should be.
QStringList LoadNotes(const LoadReport& report);

class CTessarSetupDoc {
public:
    // Tells whether COM port n (1-255) is present.
    using PortProbe = std::function<bool(int)>;

    explicit CTessarSetupDoc(LoggerConfig& cfg = theConfig);

    LoggerConfig& Config() { return m_cfg; }
    void SetViews(CDocumentViews* views) { m_views = views; }
    void SetPortProbe(PortProbe probe) { m_probe = std::move(probe); }

    // Makes a new configuration (NewConfiguration): defaults, the PC's link
    // choice kept, port table probed again, sensor catalogue read again.
    // Refused (false, nothing changed) while any task, live view included, runs.
    bool OnNewDocument();

    // Probes COM1 to COM255 again into the port table, as a new document does.
    // Refused (false, nothing probed) while any task, live view included, runs:
    // the probe opens the ports. True when the table changed.
    bool RefreshPortPresence();

    // Opens a file into the model: a new configuration (NewConfiguration)
    // with the file's lines read into it, so that what the file does not name
    // has its default. Refused (false with *error, the model and the
    // document's file unchanged) while a retrieve, send or reset runs, when
    // the file cannot be read, and when a file that is not empty holds no
    // configuration line at all (a binary file, a file of another kind).
    // The file is read as ReadFileBounded does: never more than 16 MB, and a
    // FIFO or device only while it keeps sending.
    bool OnOpenDocument(const QString& path, QString* error = nullptr,
                        LoadReport* report = nullptr);
    // With true, OnOpenDocument refuses a FIFO, a device or a socket at once
    // (the program: its window must never wait on a pipe). The default reads
    // them with a deadline, as the command-line tool does.
    void SetRegularFilesOnly(bool only) { m_regularFilesOnly = only; }

    // Reads a file's lines on top of the model as it stands: only the fields
    // the lines name change. The document keeps its file name, and the
    // change counts as unsaved. Refused as OnOpenDocument is.
    bool MergeLinesFromFile(const QString& path, QString* error = nullptr,
                            LoadReport* report = nullptr);

    // Saves the model. Refused while a retrieve, send or reset runs; an existing
    // file is replaced only by a complete new one, never cut or emptied. When
    // the visible form refuses a value, nothing is written and *error is left
    // empty: the form has shown its own message.
    bool OnSaveDocument(const QString& path, QString* error = nullptr);

    // True when the model would write a file different from the one last
    // opened or saved (for a new document: from the defaults it was made
    // with). Edits still in the visible form's controls do not count until
    // the form is stored.
    bool IsModified() const { return m_saved.Differs(m_cfg); }

    QString GetPathName() const { return m_path; }
    // "Untitled" for a new document, else the file's name.
    QString GetTitle() const;

private:
    bool ReadFileInto(LoggerConfig& loaded, const QString& path, QString* error,
                      LoadReport* report) const;

    LoggerConfig& m_cfg;
    CDocumentViews* m_views = nullptr;
    PortProbe m_probe;
    QString m_path;
    bool m_regularFilesOnly = false;
    CSavedState m_saved;
};

// Reads a configuration file's lines into the model: every line that ends
// with LF (and holds at most 127 bytes) goes to ParseConfigScript; longer
// lines are skipped whole, bytes after the last LF are not parsed. A file
// without any CR LF but with LF is read as if each LF were CR LF, the CR
// counting towards the line's 127 bytes; a file with one CR LF or more is
// read as it stands.
LoadReport LoadConfigScript(LoggerConfig& cfg, QIODevice& in);

} // namespace corvina
