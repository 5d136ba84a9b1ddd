/*
 * Lets a test drive the real window with nobody at it. Environment variables point the home and
 * settings folders at a temporary one, callbacks stand in for the message boxes and pickers, and
 * hand-made drag events play the part of a file manager. The home has to be built before the
 * application object, as the test main does, so that paths looked up at start already lead there.
 */
#include "uitestsupport.h"

#include "cmylistctrl.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTest>
#include <QUrl>

UiTestHome::UiTestHome()
{
    m_dir.setAutoRemove(true);
    qputenv("HOME", m_dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_dir.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (m_dir.path() + "/.local/share").toUtf8());
}

QString UiTestHome::ConfigFile() const
{
    return m_dir.path() + "/.config/Brimlow/" + QCoreApplication::applicationName() + ".conf";
}

void MessageRecorder::Install(CQuilloraDlg &dialog)
{
    // The lambda holds a pointer to this recorder, so the recorder has to stay where it is for as
    // long as the dialog may show a message.
    dialog.ShowMessage = [this](const QString &text, QMessageBox::StandardButtons buttons) {
        Texts.append(text);
        // A box with no Yes button is a notice, not a question: it gets Ok, and Answer is not
        // asked.
        if (!(buttons & QMessageBox::Yes))
            return QMessageBox::Ok;
        return Answer ? Answer(text) : QMessageBox::Yes;
    };
}

TestWindow::TestWindow()
{
    messages.Install(dialog);
    // Both pickers read the members when they are called, so a test may set them at any time
    // before the pick.
    dialog.PickSourceFiles = [this] { return files; };
    dialog.PickFolder = [this] { return folder; };
}

CMyListCtrl *TestWindow::List() const
{
    return Child<CMyListCtrl>(dialog, ControlName::FileList);
}

EventWatch::EventWatch(QObject *target, QEvent::Type type, std::function<void()> onEvent)
    : QObject(target), m_type(type), m_onEvent(std::move(onEvent))
{
    // Being a child of the target, the watch is deleted along with it.
    target->installEventFilter(this);
}

bool EventWatch::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == m_type)
        m_onEvent();
    // False passes the event on, so the target still handles it, after the callback has run.
    return false;
}

QString Book(const QString &name)
{
    return QString::fromStdString(TestData(name.toStdString()).string());
}

QString CopyTo(const QString &from, const QString &folder, const QString &name)
{
    QDir().mkpath(folder);
    const QString to = folder + "/" + name;
    // QFile::copy refuses to overwrite, so a copy left from an earlier call has to go first.
    QFile::remove(to);
    QFile::copy(from, to);
    return to;
}

QString MakeFile(const QString &folder, const QString &name, qint64 size)
{
    QDir().mkpath(folder);
    QFile file(folder + "/" + name);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(size, 'x'));
    return file.fileName();
}

QStringList ColumnTexts(const CQuilloraDlg &dialog, int column)
{
    const auto *list = Child<CMyListCtrl>(dialog, ControlName::FileList);
    QStringList texts;
    for (int row = 0; row < list->GetItemCount(); ++row)
        texts.append(list->GetItemText(row, column));
    return texts;
}

bool WaitForRunEnd(const CQuilloraDlg &dialog)
{
    // Events are handled during the wait, so the run's notifications can arrive; after 120000 ms
    // it gives up and returns false.
    return QTest::qWaitFor([&] { return !dialog.IsRunActive(); }, 120000);
}

Qt::DropAction DropPaths(CQuilloraDlg &dialog, QWidget *onto, const QStringList &paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data.setUrls(urls);
    // The events go to the window's handle, so Qt itself finds the widget under the point. The
    // handle is null until the window has been created, so the dialog has to be shown first.
    QWindow *handle = dialog.windowHandle();
    const QPoint at = onto->mapTo(&dialog, onto->rect().center());
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;

    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, {});
    enter.setDropAction(Qt::MoveAction);
    QCoreApplication::sendEvent(handle, &enter);
    if (!enter.isAccepted()) {
        // No drop follows a refused drag, so a leave event ends it.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(handle, &leave);
        return Qt::IgnoreAction;
    }
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(handle, &move);
    QDropEvent drop(at, offered, &data, Qt::LeftButton, {});
    drop.setDropAction(Qt::MoveAction);
    QCoreApplication::sendEvent(handle, &drop);
    // The books go in just after the drop has returned.
    QCoreApplication::processEvents();
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}
