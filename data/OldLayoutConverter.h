#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class Database;

// Rebuilds a database of the older layout (one column per field) in the
// current layout. The new file is made beside the old one under a work name,
// keyed with the old database's key before anything is written to it, filled
// in one transaction and checked; only then does it take the database's
// name, the old file keeping its own with "_old" appended. Whatever fails,
// the old file stays where it was and opens as before.
class OldLayoutConverter {
public:
    // Points at which a run has just finished a step; tests stop the process there.
    enum class Step { Created, Filled, OldKept, Swapped };
    static void SetStepHook(std::function<void(Step)> hook);

    enum class Outcome {
        Converted,     // every category and entry is in the new file, which bears the name
        Failed,        // the old file is untouched under its name
        RenameFailed,  // converted, but the files could not be swapped; the old one still bears the name
    };

    // `old` is the connected old database; the new file goes beside it.
    explicit OldLayoutConverter(Database& old) : old_(old) {}

    // Called with each log line, and with (entries done, entries in all).
    std::function<void(const QString& line)> Log;
    std::function<void(int done, int total)> Progress;

    // The work file the new database is built in.
    static QString WorkFile(const QString& databaseFile);
    // The name the old file takes; an earlier run's file of that name is kept.
    static QString KeptName(const QString& databaseFile);

    // The old row's fields in the current layout: Username, Password, Email,
    // Additional1, Additional2 and URL, each only when not empty; a URL that
    // is no web address becomes the entry's file. Each value is whole and
    // single-line (its line breaks become spaces), so names, values and masks
    // stay in step.
    struct Fields {
        QStringList names;
        QStringList values;
        QStringList masks;
        QString file;
    };
    static Fields ConvertFields(const QString& username, const QString& password, const QString& email,
                                const QString& additional1, const QString& additional2, const QString& url);

    // Closes the old database whatever happens.
    [[nodiscard]] Outcome Run();

private:
    [[nodiscard]] bool Build(Database& fresh);
    [[nodiscard]] bool Swap(const QString& file, const QString& work);
    void Say(const QString& line) const;

    Database& old_;
    int categories_ = 0;
    int entries_ = 0;
};
