/*
 * Runs the convert command: it checks for exactly two positional files, loads IN into a fresh
 * LoggerConfig through a CTessarSetupDoc bound to it, then writes OUT. When OUT is "-", the
 * configuration is encoded as a script onto standard output; any other OUT goes through the
 * document's own save.
 */
#include "convertcommand.h"

#include "cliconsole.h"
#include "configscript.h"
#include "tessarsetupdoc.h"

namespace corvina {

const CommandSpec kConvertCommand = {
    "convert", "IN OUT",
    "read configuration file IN into a new configuration and save it as OUT\n"
    "(IN may be /dev/null for the factory defaults; OUT - is standard output)\n"};

int Convert(const QStringList& args) {
    CCommandLine line(kConvertCommand);
    if (const auto done = line.Parse(args))
        return *done;
    const QStringList files = line.Positional();
    if (files.size() != 2)
        return line.UsageError(QStringLiteral("convert takes IN and OUT"));
    LoggerConfig cfg;
    CTessarSetupDoc doc(cfg);
    if (!OpenInput(doc, files[0]))
        return kExitNoInput;
    // With "-", the script is encoded from cfg directly, so an encoding error counts as output not
    // written.
    if (files[1] == QLatin1String("-")) {
        const EncodedScript script = EncodeConfigScript(cfg);
        if (!script.ok()) {
            Say(script.error);
            return kExitCantCreate;
        }
        return WriteToStandardOutput(script.bytes);
    }
    QString error;
    if (!doc.OnSaveDocument(files[1], &error)) {
        Say(error);
        return kExitCantCreate;
    }
    return kExitOk;
}

} // namespace corvina
