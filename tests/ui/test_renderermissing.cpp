// The window beside a core/ with the stand-in tools and no Chromium renderer (bin/norenderer):
// the renderer chosen in the settings is the one that runs, and one that is missing fails the
// book with a tooltip that says which setting chooses the other.
#include "cmylistctrl.h"
#include "uitestsupport.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

class TestRendererMissing : public QObject
{
    Q_OBJECT

public:
    explicit TestRendererMissing(UiTestHome &home) : m_home(home) {}

private:
    UiTestHome &m_home;

private slots:
    void theChosenRendererRunsAndAMissingOneIsNamed_data()
    {
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("tip");
        QTest::newRow("automatic") << ""
                                   << "Finished"
                                   << "";
        QTest::newRow("wkhtmltopdf") << "wkhtmltopdf"
                                     << "Finished"
                                     << "";
        QTest::newRow("chromium")
            << "chromium"
            << "Failed"
            << "the Chromium renderer is not installed (set Renderer=wkhtmltopdf in " +
                   m_home.ConfigFile() + ")";
    }

    void theChosenRendererRunsAndAMissingOneIsNamed()
    {
        QFETCH(QString, renderer);
        QFETCH(QString, status);
        QFETCH(QString, tip);
        QSettings().setValue("Renderer", renderer);
        const QString out = m_home.Path() + "/out-" + renderer;
        QDir().mkpath(out);
        QFile::remove(out + "/sample.pdf");

        TestWindow window;
        window.files = {Book("sample.azw")};
        window.dialog.show();
        Child<QLineEdit>(window.dialog, ControlName::OutputFolder)->setText(out);
        Child<QPushButton>(window.dialog, ControlName::AddFiles)->click();
        Child<QPushButton>(window.dialog, ControlName::ConvertAll)->click();
        QVERIFY(WaitForRunEnd(window.dialog));
        QCOMPARE(ColumnTexts(window.dialog, CQuilloraDlg::StatusColumn), QStringList({status}));
        QCOMPARE(window.List()->topLevelItem(0)->toolTip(CQuilloraDlg::StatusColumn), tip);
        // The stand-in renderer names itself in the PDF.
        QFile pdf(out + "/sample.pdf");
        QCOMPARE(pdf.open(QIODevice::ReadOnly), status == "Finished");
        if (pdf.isOpen())
            QVERIFY(pdf.readAll().contains("\nrenderer: wkhtmltopdf\n"));
        window.dialog.close();
    }
};

TARNWICK_UI_TEST_MAIN(TestRendererMissing)
#include "test_renderermissing.moc"
