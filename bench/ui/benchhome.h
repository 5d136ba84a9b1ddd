#pragma once

#include <QByteArray>
#include <QTemporaryDir>

// A private home for one benchmark, set before the application starts: the
// settings and the workspace go there, and go with it.
class BenchHome
{
public:
    BenchHome()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("HOME", m_dir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + "/.config").toUtf8());
        qputenv("XDG_DATA_HOME", (m_dir.path() + "/.local/share").toUtf8());
    }
    QString Path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};
