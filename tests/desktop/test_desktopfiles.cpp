// The menu entry, the metainfo and the book type, read as a desktop reads
// them once the package is installed.
#include "testsupport.h"

#include <QFile>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QTest>

class TestDesktopFiles : public QObject
{
    Q_OBJECT

private:
    static QString SampleBook() { return QString::fromStdString(TestData("sample.azw").string()); }

    QTemporaryDir m_data;

private slots:
    void initTestCase()
    {
        // The system's types and ours in a database of their own, made as the
        // package's installation makes it.
        const QString packages = m_data.path() + "/mime/packages";
        QVERIFY(QDir().mkpath(packages));
        QVERIFY(QFile::copy("/usr/share/mime/packages/freedesktop.org.xml",
                            packages + "/freedesktop.org.xml"));
        QVERIFY(QFile::copy(MIME_FILE, packages + "/" APP_ID ".xml"));
        const ProcessResult built =
            RunProcess({"update-mime-database", (m_data.path() + "/mime").toStdString()});
        QVERIFY2(built.ExitCode == 0, (built.Output + built.Errors).c_str());
        qputenv("XDG_DATA_DIRS", m_data.path().toUtf8());
        qputenv("XDG_DATA_HOME", (m_data.path() + "/home").toUtf8());
    }

    void booksAreOfTheTypeThatTheEntryOpens()
    {
        QMimeDatabase types;
        for (const char *name : {"novel.azw", "NOVEL.AZW", "Novel.Azw"})
            QCOMPARE(types.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name(),
                     QString(BOOK_MIME_TYPE));
        QCOMPARE(types.mimeTypeForFile(SampleBook()).name(), QString(BOOK_MIME_TYPE));
        // By content alone a book is a MOBI book, the type that ours extends,
        // so what opens MOBI books opens ours too.
        QCOMPARE(types.mimeTypeForFile(SampleBook(), QMimeDatabase::MatchContent).name(),
                 QString("application/x-mobipocket-ebook"));
        QVERIFY(types.mimeTypeForName(BOOK_MIME_TYPE).inherits("application/x-mobipocket-ebook"));
        // The system's own types stay as they are.
        QCOMPARE(types.mimeTypeForFile("novel.azw3", QMimeDatabase::MatchExtension).name(),
                 QString("application/vnd.amazon.mobi8-ebook"));

        QFile entry(DESKTOP_FILE);
        QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
        const QByteArray text = entry.readAll();
        QVERIFY(text.contains("\nMimeType=" BOOK_MIME_TYPE ";"));
        QVERIFY(text.contains("\nExec=tarnwick %F\n"));
        QVERIFY(text.contains("\nIcon=" APP_ID "\n"));
    }

    // Every kind of book the program reads, in either letter case, is of a type the entry
    // names, so that a file manager offers Tarnwick for it: by its name, or for a .prc (a name
    // any Palm database may have) by its content.
    void everyKindOfBookIsOneTheEntryOpens()
    {
        QFile entry(DESKTOP_FILE);
        QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
        QStringList opened;
        for (const QByteArray &line : entry.readAll().split('\n')) {
            if (line.startsWith("MimeType="))
                opened = QString::fromUtf8(line.mid(9)).split(';', Qt::SkipEmptyParts);
        }
        QTemporaryDir books;
        const std::pair<const char *, const char *> kinds[] = {
            {"sample.azw", "book.azw"},         {"sample.azw", "BOOK.AZW"},
            {"azw3-sample.azw3", "novel.azw3"}, {"azw3-sample.azw3", "NOVEL.AZW3"},
            {"mobi-sample.mobi", "story.mobi"}, {"mobi-sample.mobi", "STORY.MOBI"},
            {"prc-sample.prc", "old.prc"},      {"prc-sample.prc", "OLD.PRC"},
        };
        QMimeDatabase types;
        for (const auto &[from, to] : kinds) {
            const QString book = books.path() + "/" + to;
            QVERIFY(QFile::copy(QString::fromStdString(TestData(from).string()), book));
            const QString type = types.mimeTypeForFile(book).name();
            QVERIFY2(opened.contains(type), qPrintable(QString(to) + ": " + type));
        }
    }

    void validatorsAccept()
    {
        // Not even a warning for the menu entry.
        const ProcessResult entry = RunProcess({"desktop-file-validate", DESKTOP_FILE});
        const std::string entrySaid = entry.Output + entry.Errors;
        QVERIFY2(entry.ExitCode == 0 && entrySaid.empty(), entrySaid.c_str());
        const ProcessResult metainfo =
            RunProcess({"appstreamcli", "validate", "--no-net", METAINFO_FILE});
        QVERIFY2(metainfo.ExitCode == 0, (metainfo.Output + metainfo.Errors).c_str());
    }
};

QTEST_GUILESS_MAIN(TestDesktopFiles)
#include "test_desktopfiles.moc"
