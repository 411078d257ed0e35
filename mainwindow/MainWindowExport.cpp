#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowSupport.h"

#include "core/App.h"
#include "core/Globals.h"
#include "core/SupMisc.h"
#include "data/ExportReader.h"
#include "data/SupPrefs.h"
#include "database/WorkFileRecord.h"
#include "platform/FileChooser.h"
#include "platform/PrivateSaveFile.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>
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

bool WriteText(PrivateSaveFile& file, const QString& text) { return file.Write(text.toUtf8()); }

QString SuggestedExportName() {
    QString date = QLocale::system().toString(QDate::currentDate(), QLocale::LongFormat);
    date.replace(QLatin1Char('/'), QLatin1Char('-'));  // a date must not turn into a folder
    return QStringLiteral("Brindlecove Passwords EXPORT ") + date + QStringLiteral(".txt");
}

QString LinkRefusal(const QString& path) {
    return QStringLiteral("Unable to create export file. ") + SupMisc::QStr(QFileInfo(path).absoluteFilePath()) +
           QStringLiteral(" is a link to another file, which the export does not write. Choose another name.");
}

}  // namespace

bool MainWindow::_miExport_Action() {
    const QString path = FileChooser::SaveFile(QStringLiteral("Export all records"),
                                               QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                                               SuggestedExportName(), QStringLiteral("Text files (*.txt)"));
    if (path.isEmpty())
        return true;
    // Whatever a link at the name points to, the export does not go there.
    if (PrivateSaveFile::IsLink(path)) {
        Globals::ErrorMsg(LinkRefusal(path));
        return true;
    }
    if (QFileInfo(path).isDir())
        return true;
    const PrivateSaveFile::Outcome outcome = WriteExport(path);
    if (outcome == PrivateSaveFile::Outcome::Link) {
        Globals::ErrorMsg(LinkRefusal(path));
        return true;
    }
    if (outcome == PrivateSaveFile::Outcome::Failed) {
        // A quit from a secure-code prompt ends the export without a word; the file was never written.
        if (App::Instance()->IsQuitting())
            return true;
        Globals::ErrorMsg(QStringLiteral("Unable to create export file."));
        return true;
    }
    Globals::InfoMsg(QStringLiteral("Export was successful ") + SupMisc::QStr(QFileInfo(path).absoluteFilePath()));
    return true;
}

// The file holds every secret in clear: it is owner-only from the start,
// takes the chosen name only once it is written in full, and is never
// written through a link at that name.
PrivateSaveFile::Outcome MainWindow::WriteExport(const QString& path) {
    using Outcome = PrivateSaveFile::Outcome;
    Database* db = App::ConnectedDatabase();
    if (!db)
        return Outcome::Failed;
    // The chosen folder is not one the next start looks through: a work
    // file a kill leaves there is found by the record.
    WorkFileRecord record(SupPrefs::WorkFileRecordName());
    PrivateSaveFile file(path);
    file.NoteWorkFile([&record](const QString& work) { return record.Note(work); },
                      [&record](const QString& work) { record.Forget(work); });
    if (const Outcome opened = file.Open(); opened != Outcome::Done)
        return opened;
    const std::optional<QList<ExportReader::Category>> categories = ExportReader(*db).ReadAll();
    if (!categories)
        return Outcome::Failed;
    for (const ExportReader::Category& category : *categories) {
        if (!WriteText(file, QStringLiteral("[>]Category: ") + category.Name + Globals::EndOfLine))
            return Outcome::Failed;
        for (const Entry& entry : category.Entries) {
            const bool open = entry.SecureCode.isEmpty() || Globals::GetSecureCode(entry.Description, entry.SecureCode);
            if (App::Instance()->IsQuitting() || !WriteText(file, EntryText(entry, open)))
                return Outcome::Failed;
            GiveEventLoopATurn();
        }
        GiveEventLoopATurn();
    }
    return file.Commit();
}
