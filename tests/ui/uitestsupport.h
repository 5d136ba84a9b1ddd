#pragma once

#include "controlids.h"
#include "cquilloraapp.h"
#include "cquilloradlg.h"

#include <QDir>
#include <QMessageBox>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

// A private home for one test program: settings, the workspace and the
// books it makes go there, and go with it.
class UiTestHome
{
public:
    UiTestHome();
    QString Path() const { return m_dir.path(); }
    QString ConfigFile() const;

private:
    QTemporaryDir m_dir;
};

// Replaces the window's message boxes: records every text and answers
// questions through Answer (Yes when unset).
struct MessageRecorder
{
    QStringList Texts;
    std::function<QMessageBox::StandardButton(const QString &text)> Answer;

    void Install(CQuilloraDlg &dialog);
};

// Calls back on every event of one type that reaches the target.
class EventWatch : public QObject
{
public:
    EventWatch(QObject *target, QEvent::Type type, std::function<void()> onEvent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QEvent::Type m_type;
    std::function<void()> m_onEvent;
};

template <typename T> T *Child(const CQuilloraDlg &dialog, const char *name)
{
    return dialog.findChild<T *>(QLatin1String(name));
}

class CMyListCtrl;

// The window as the tests drive it, not yet shown: its message boxes are
// recorded, and its file and folder pickers answer with `files` and `folder`.
struct TestWindow
{
    CQuilloraDlg dialog;
    MessageRecorder messages;
    QStringList files;
    QString folder;

    TestWindow();
    CMyListCtrl *List() const;
};

// A fixture book from tests/data.
QString Book(const QString &name);
// Copies a file to folder/name; returns the new path.
QString CopyTo(const QString &from, const QString &folder, const QString &name);
// Writes a file of that many bytes; returns its path.
QString MakeFile(const QString &folder, const QString &name, qint64 size);
// Texts of one column of the file list, row by row.
QStringList ColumnTexts(const CQuilloraDlg &dialog, int column);
// Drags the paths onto the middle of a widget of the window and drops them
// there, through the window as the system delivers a drag from a file
// manager (offering a copy or a move); the action the window chose, or
// IgnoreAction when it took nothing.
Qt::DropAction DropPaths(CQuilloraDlg &dialog, QWidget *onto, const QStringList &paths);
// Waits until the run's last notification has been handled.
bool WaitForRunEnd(const CQuilloraDlg &dialog);

#define TARNWICK_UI_TEST_MAIN(TestClass)                                                           \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                   \
        UiTestHome home;                                                                           \
        CQuilloraApp app(argc, argv);                                                              \
        TestClass test(home);                                                                      \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
