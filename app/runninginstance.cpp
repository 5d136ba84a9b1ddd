#include "runninginstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QtEndian>

namespace {

// A message: the magic, the length of what follows (big-endian), then the
// paths in UTF-8, each ended by a NUL (which no path can hold).
constexpr char kMagic[4] = {'T', 'W', 'K', '1'};
constexpr qsizetype kHeaderSize = 8;
constexpr quint32 kMaxPayload = 16 * 1024 * 1024;
constexpr char kTaken = '1';
// How long a start waits for the running program at each stage.
constexpr int kWaitMs = 10000;

QString BaseName()
{
    return QCoreApplication::organizationName() + QLatin1Char('-') +
           QCoreApplication::applicationName();
}

// Named for the program file, as its settings are, so that a copy under
// another name keeps to itself.
QString ServerName()
{
#ifdef Q_OS_WIN
    // Pipe names are machine-wide: the user's name keeps users apart, and the
    // server lets only its own user in.
    return BaseName() + QLatin1Char('-') + qEnvironmentVariable("USERNAME");
#else
    // The runtime folder belongs to the user alone (mode 0700).
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QLatin1Char('/') +
           BaseName();
#endif
}

QString LockPath()
{
#ifdef Q_OS_WIN
    return QDir::tempPath() + QLatin1Char('/') + BaseName() + QStringLiteral(".lock");
#else
    return ServerName() + QStringLiteral(".lock");
#endif
}

QByteArray Message(const QStringList &paths)
{
    QByteArray payload;
    for (const QString &path : paths)
        payload += path.toUtf8() + '\0';
    QByteArray message(kMagic, sizeof kMagic);
    const quint32 length = qToBigEndian(quint32(payload.size()));
    message.append(reinterpret_cast<const char *>(&length), sizeof length);
    return message + payload;
}

} // namespace

RunningInstance::RunningInstance(QObject *parent) : QObject(parent) {}

RunningInstance::~RunningInstance() = default;

bool RunningInstance::HandOverOrListen(const QStringList &paths)
{
    // Two starts at once must not both find no one and both listen: the look
    // and the listening are one step. A lock left by a program that died is
    // taken over.
    QLockFile lock(LockPath());
    const bool locked = lock.tryLock(kWaitMs);
    if (HandOver(paths))
        return true;
    if (locked && !m_deaf)
        Listen();
    return false;
}

bool RunningInstance::HandOver(const QStringList &paths)
{
    QLocalSocket socket;
    socket.connectToServer(ServerName());
    // Refused at once when no one listens, also on a socket left behind.
    if (!socket.waitForConnected(kWaitMs))
        return false;
    socket.write(Message(paths));
    bool taken = socket.waitForBytesWritten(kWaitMs);
    while (taken && socket.bytesAvailable() < 1)
        taken = socket.waitForReadyRead(kWaitMs);
    char answer = 0;
    taken = taken && socket.getChar(&answer) && answer == kTaken;
    m_deaf = !taken;
    socket.abort();
    return taken;
}

void RunningInstance::Listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = ServerName();
    // Nobody answered, so a socket of that name is a dead program's.
    if (!m_server->listen(name) && m_server->serverError() == QAbstractSocket::AddressInUseError) {
        QLocalServer::removeServer(name);
        m_server->listen(name);
    }
    connect(m_server, &QLocalServer::newConnection, this, &RunningInstance::OnNewConnection);
}

void RunningInstance::OnNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadPaths(socket); });
        ReadPaths(socket);
    }
}

void RunningInstance::ReadPaths(QLocalSocket *socket)
{
    if (socket->bytesAvailable() < kHeaderSize)
        return;
    const QByteArray header = socket->peek(kHeaderSize);
    const quint32 length = qFromBigEndian<quint32>(header.constData() + sizeof kMagic);
    if (!header.startsWith(QByteArray(kMagic, sizeof kMagic)) || length > kMaxPayload) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < kHeaderSize + qsizetype(length))
        return;
    socket->skip(kHeaderSize);
    const QByteArray payload = socket->read(length);
    QStringList paths;
    for (const QByteArray &path : payload.split('\0')) {
        if (!path.isEmpty())
            paths.append(QString::fromUtf8(path));
    }
    // The later start may end now; the window takes its time with the books.
    socket->putChar(kTaken);
    socket->flush();
    socket->disconnectFromServer();
    emit PathsArrived(paths);
}
