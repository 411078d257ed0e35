#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowSupport.h"

#include "core/App.h"
#include "core/Globals.h"
#include "core/SupMisc.h"
#include "data/ExportReader.h"
#include "platform/FileChooser.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStandardPaths>

using namespace MainWindowSupport;

namespace {

void AppendLine(QString& text, const QString& line) { text += line + Globals::EndOfLine; }

// One entry as the export writes it. An entry whose secure code was not
// given shows only its description.
QString EntryText(const Entry& entry, bool withContents) {
    QString text;
    AppendLine(text, QStringLiteral("[>]Description: ") + entry.Description);
    if (!withContents)
        return text;
    if (!entry.FieldName.isEmpty() && !entry.FieldValue.isEmpty()) {
        // The first field shares the label's line.
        text += QStringLiteral("[>]Fields: ");
        for (int i = 0; i < Globals::PackedCount(entry.FieldName); ++i)
            AppendLine(text, Globals::PackedItem(entry.FieldName, i) + QStringLiteral(": ") +
                                 Globals::PackedItem(entry.FieldValue, i));
    }
    if (!entry.File.isEmpty())
        AppendLine(text, QStringLiteral("[>]File: ") + entry.File);
    if (!entry.Notes.isEmpty())
        AppendLine(text, QStringLiteral("[>]Notes: ") + entry.Notes);
    if (!entry.Cmd.isEmpty())
        AppendLine(text, QStringLiteral("[>]Cmd: ") + entry.Cmd);
    if (!entry.SecureCode.isEmpty())
        AppendLine(text, QStringLiteral("[>]SecureCode: ") + entry.SecureCode);
    return text;
}

bool WriteText(QSaveFile& file, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return file.write(bytes) == bytes.size();
}

QString SuggestedExportName() {
    QString date = QLocale::system().toString(QDate::currentDate(), QLocale::LongFormat);
    date.replace(QLatin1Char('/'), QLatin1Char('-'));  // a date must not turn into a folder
    return QStringLiteral("Brindlecove Passwords EXPORT ") + date + QStringLiteral(".txt");
}

}  // namespace

bool MainWindow::_miExport_Action() {
    const QString path = FileChooser::SaveFile(QStringLiteral("Export all records"),
                                               QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                                               SuggestedExportName(), QStringLiteral("Text files (*.txt)"));
    if (path.isEmpty() || QFileInfo(path).isDir())
        return true;
    if (!WriteExport(path)) {
        // A quit from a secure-code prompt ends the export without a word; the file was never written.
        if (App::Instance()->IsQuitting())
            return true;
        Globals::ErrorMsg(QStringLiteral("Unable to create export file."));
        return true;
    }
    Globals::InfoMsg(QStringLiteral("Export was successful ") + SupMisc::QStr(QFileInfo(path).absoluteFilePath()));
    return true;
}

// The file holds every secret in clear: it is owner-only from the start and
// takes the chosen name only once it is written in full.
bool MainWindow::WriteExport(const QString& path) {
    Database* db = App::ConnectedDatabase();
    QSaveFile file(path);
    if (!db || !file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    const std::optional<QList<ExportReader::Category>> categories = ExportReader(*db).ReadAll();
    if (!categories)
        return false;
    for (const ExportReader::Category& category : *categories) {
        if (!WriteText(file, QStringLiteral("[>]Category: ") + category.Name + Globals::EndOfLine))
            return false;
        for (const Entry& entry : category.Entries) {
            const bool open = entry.SecureCode.isEmpty() || Globals::GetSecureCode(entry.Description, entry.SecureCode);
            if (App::Instance()->IsQuitting() || !WriteText(file, EntryText(entry, open)))
                return false;
            GiveEventLoopATurn();
        }
        GiveEventLoopATurn();
    }
    return file.commit();
}
