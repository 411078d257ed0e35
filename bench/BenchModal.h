#pragma once

// How a benchmark answers the modal windows the program opens while it
// measures (a prompt, a message), as a user would click them away.

#include "security/LogInWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace bench {

// Answers the next modal window once it is up, from the event loop.
inline void AnswerNextModal(std::function<void(QWidget*)> answer) {
    auto* poll = new QTimer;
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        answer(modal);
    });
    poll->start();
}

// Types the key into the password prompt as soon as it is up, and pushes OK.
inline void AnswerPasswordPrompt(const QString& key) {
    auto* poll = new QTimer;
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, key] {
        auto* prompt = qobject_cast<LogInWindow*>(QApplication::activeModalWidget());
        if (!prompt || !prompt->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        prompt->edPassword->setText(key);
        prompt->btnOk->click();
    });
    poll->start();
}

}  // namespace bench
