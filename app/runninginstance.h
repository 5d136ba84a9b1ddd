#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// One window per user: a later start hands its books to the window that is
// open already, through a local socket that only this user can reach (in the
// user's runtime folder on POSIX systems, a pipe named for the user with the
// user's access alone on Windows).
class RunningInstance : public QObject
{
    Q_OBJECT

public:
    explicit RunningInstance(QObject *parent = nullptr);
    ~RunningInstance() override;

    // Hands the paths to the program that is running already and returns
    // true once it has taken them; otherwise becomes the program that later
    // starts hand theirs to, and returns false. A socket left behind by a
    // program that ended without cleaning up is replaced.
    bool HandOverOrListen(const QStringList &paths);

    // Whether a running program was found that did not take the paths.
    bool RunningButDeaf() const { return m_deaf; }

signals:
    // Paths handed over by a later start.
    void PathsArrived(const QStringList &paths);

private:
    bool HandOver(const QStringList &paths);
    void Listen();
    void OnNewConnection();
    void ReadPaths(QLocalSocket *socket);

    QLocalServer *m_server = nullptr;
    bool m_deaf = false;
};
