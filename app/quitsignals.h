#pragma once

#include <QObject>

class QSocketNotifier;

// The requests to end that a POSIX system sends a program (SIGTERM, SIGHUP as
// its terminal or session goes, SIGINT for Ctrl-C), turned into a signal of
// the event loop: a handler can do no more than write a byte to a pipe.
// Windows sends a windowed program none of these; there it never fires.
class QuitSignals : public QObject
{
    Q_OBJECT

public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

signals:
    void quitRequested(int signal);

private:
    QSocketNotifier *m_notifier = nullptr;
};
