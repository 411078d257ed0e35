#include "support/ModalDriver.h"

#include "core/NotifyWindow.h"
#include "core/YesNoWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>

namespace {
const char* const kHandled = "modalDriverHandled";
}

ModalDriver::ModalDriver() {
    connect(&timer_, &QTimer::timeout, this, &ModalDriver::Poll);
    timer_.start(5);
}

ModalDriver::~ModalDriver() { timer_.stop(); }

void ModalDriver::Click(QWidget* window, const QString& buttonName) {
    auto* button = window->findChild<QAbstractButton*>(buttonName);
    if (!button)
        qFatal("no button %s", qPrintable(buttonName));
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
}

void ModalDriver::CancelNext(int count) {
    for (int i = 0; i < count; ++i)
        QueueHandler([](QWidget* modal) {
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        });
}

void ModalDriver::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal->property(kHandled).toBool())
        return;
    modal->setProperty(kHandled, true);

    if (auto* notify = qobject_cast<NotifyWindow*>(modal)) {
        messages << notify->stMsg->text();
        messageKinds << QString::fromLatin1(notify->metaObject()->className());
        if (OnMessage)
            OnMessage(notify->stMsg->text());
        Click(modal, QStringLiteral("btnOk"));
        return;
    }
    if (auto* question = qobject_cast<YesNoWindow*>(modal)) {
        questions << question->stMsg->text();
        bool yes = false;
        if (!answers_.empty()) {
            yes = answers_.front();
            answers_.pop_front();
        }
        Click(modal, yes ? QStringLiteral("btnYes") : QStringLiteral("btnNo"));
        return;
    }
    if (!handlers_.empty()) {
        Handler handler = std::move(handlers_.front());
        handlers_.pop_front();
        QPointer<QWidget> guarded(modal);
        QMetaObject::invokeMethod(
            this,
            [handler, guarded] {
                if (guarded)
                    handler(guarded);
            },
            Qt::QueuedConnection);
        return;
    }
    unexpected << QString::fromLatin1(modal->metaObject()->className());
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        QMetaObject::invokeMethod(
            dialog, [dialog] { dialog->done(QDialog::Rejected); }, Qt::QueuedConnection);
    else
        modal->close();
}
