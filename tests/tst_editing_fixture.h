#pragma once

// Shared set-up of the editing test programs: the main-window harness, a
// modal driver, and helpers that hand a dialog to a test step.

#include "tst_mainwindow_fixture.h"

#include "platform/RecordSet.h"

#include <QVariant>

// Queues a step for the next modal window, which must be of type T.
template <typename T>
void Expect(ModalDriver& driver, std::function<void(T*)> step) {
    driver.QueueHandler([step](QWidget* modal) {
        auto* window = qobject_cast<T*>(modal);
        if (!window) {
            qWarning("unexpected modal window %s", modal->metaObject()->className());
            modal->close();
            return;
        }
        step(window);
    });
}

// One column of one row, as the database holds it.
inline QString Column(App* app, const char* table, qint64 id, const char* column) {
    auto rs = app->DB->SQLSelect(
        QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(QLatin1String(column), QLatin1String(table)), {id});
    if (!rs || rs->IsEOF())
        return QStringLiteral("<no row>");
    return rs->IdxField(1).StringValue();
}

inline int RowCount(App* app, const char* table) {
    auto rs = app->DB->SQLSelect(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
    return rs ? rs->IdxField(1).StringValue().toInt() : -1;
}

// Makes every write to a table fail, as a full disk or a locked file would.
inline void RefuseWrites(App* app, const char* table) {
    for (const char* action : {"INSERT", "UPDATE"})
        QVERIFY(
            app->DB->SQLExecute(QStringLiteral("CREATE TRIGGER refuse_%1_%2 BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, "
                                               "'writes refused'); END")
                                    .arg(QLatin1String(action), QLatin1String(table))));
    QVERIFY(app->DB->Commit());
}
