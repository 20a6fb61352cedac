// How the application object runs on Qt: a QApplication that guards the event loop and keeps
// the windows.
#pragma once

#include "toolkit/Application.h"
#include "toolkit/qt/Forms.h"

#include <QApplication>
#include <QList>
#include <QPointer>

namespace toolkit {

class TFormPeer;

class TApplicationPeer : public QApplication {
    Q_OBJECT
public:
    TApplicationPeer(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    QPointer<TFormPeer> mainForm;
    QList<QPointer<TFormPeer>> forms;
};

// Text between the toolkit and Qt.
inline QString ToQString(const String &text)
{
    return QString::fromStdU16String(text);
}
inline String FromQString(const QString &text)
{
    return text.toStdU16String();
}

} // namespace toolkit
