// The settings and the window's placement, through the real settings file.
#include "coptions.h"
#include "uitestsupport.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>

// Checks what the window reads from the settings file and what it writes back. A test usually puts
// values in with Store, builds a CQuilloraDlg, looks at its controls and at GlobalOptions, closes
// it and compares what Stored finds. The order matters: values must be stored before the dialog is
// built, GlobalOptions must be read before close, which leaves it null, and the results must be
// read after close. The settings file and the LC_ALL variable are shared by all the tests, so init
// resets both.
class TestSettings : public QObject
{
    Q_OBJECT

public:
    explicit TestSettings(UiTestHome &home) : m_home(home) {}

private:
    using Values = QMap<QString, QVariant>;

    // Collects every key into a sorted map, so a test can compare the whole file at once and the
    // order of writing does not matter.
    static Values Stored()
    {
        QSettings settings;
        Values values;
        for (const QString &key : settings.allKeys())
            values[key] = settings.value(key);
        return values;
    }
    // Replaces the whole contents: clearing first means a key not in values is truly absent, which
    // is how the tests ask for defaults. The local QSettings writes its changes out when it is
    // destroyed, before any dialog is built.
    static void Store(const Values &values)
    {
        QSettings settings;
        settings.clear();
        for (auto it = values.begin(); it != values.end(); ++it)
            settings.setValue(it.key(), it.value());
    }

    UiTestHome &m_home;

private slots:
    // Qt Test calls this before every test function and again before every data row, so no row
    // sees what the one before it stored.
    void init()
    {
        Store({});
        // A locale of A4 paper, whatever the machine's.
        qputenv("LC_ALL", "C.UTF-8");
    }

    void firstStart()
    {
        {
            CQuilloraDlg dialog;
            dialog.show();
            QCOMPARE(dialog.pos(), QPoint(0, 0));
            QCOMPARE(dialog.size(), QSize(850, 650));
            QVERIFY(!dialog.isMaximized());
            // Lengths are counted in tenths of a millimetre, so 2100 is the 210 mm that is stored
            // below.
            QCOMPARE(GlobalOptions->PageWidth.Tenths(), 2100);
            QCOMPARE(GlobalOptions->PageHeight.Tenths(), 2970);
            QCOMPARE(Child<QLineEdit>(dialog, ControlName::OutputFolder)->text(), QDir::homePath());
            QVERIFY(Child<QRadioButton>(dialog, ControlName::CustomizeOption)->isChecked());
            QCOMPARE(dialog.windowTitle(), QString("Tarnwick"));
            dialog.close();
            // The dialog still exists here, so it is close that drops the options, not the
            // destructor.
            QVERIFY(!GlobalOptions);
        }
        QVERIFY(QFile::exists(m_home.ConfigFile()));
        // The whole map is compared, so a key that is added, lost or renamed fails here. Right and
        // Bottom are the position plus the size, here 0 + 850 and 0 + 650.
        QCOMPARE(Stored(), Values({{"OutputPath", QDir::homePath()},
                                   {"PageWidth", 210},
                                   {"PageHeight", 297},
                                   {"SaveInSourceFolder", 0},
                                   {"Renderer", ""},
                                   {"Maximized", 0},
                                   {"Left", 0},
                                   {"Top", 0},
                                   {"Right", 850},
                                   {"Bottom", 650}}));
    }

    void placement_data()
    {
        QTest::addColumn<Values>("saved");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("saved rectangle")
            << Values({{"Left", 100}, {"Top", 80}, {"Right", 950}, {"Bottom", 730}})
            << QRect(100, 80, 850, 650);
        // Left and Top still count, but the size falls back to 850 x 650 and the stored Bottom of
        // 900 is ignored.
        QTest::newRow("right 0 means none saved")
            << Values({{"Left", 30}, {"Top", 40}, {"Right", 0}, {"Bottom", 900}})
            << QRect(30, 40, 850, 650);
        // The size is taken before the edges are moved: 880 - (-20) = 900 wide and 690 - (-10) =
        // 700 high. Moving the edges first would give 880 x 690.
        QTest::newRow("negative edges go to 0")
            << Values({{"Left", -20}, {"Top", -10}, {"Right", 880}, {"Bottom", 690}})
            << QRect(0, 0, 900, 700);
        // 4294967276 is 2^32 - 20, which is -20 when read as a signed 32-bit number. The width is
        // again 900, and the height is 705 - 5 = 700.
        QTest::newRow("negative edge as a 32-bit number")
            << Values({{"Left", 4294967276u}, {"Top", 5}, {"Right", 880}, {"Bottom", 705}})
            << QRect(0, 5, 900, 700);
        QTest::newRow("bigger than the smallest")
            << Values({{"Left", 10}, {"Top", 20}, {"Right", 1010}, {"Bottom", 820}})
            << QRect(10, 20, 1000, 800);
    }

    void placement()
    {
        QFETCH(Values, saved);
        QFETCH(QRect, expected);
        Store(saved);
        CQuilloraDlg dialog;
        dialog.show();
        QCOMPARE(QRect(dialog.pos(), dialog.size()), expected);
        dialog.close();
        // Written back as it was shown, and read back the same.
        const Values stored = Stored();
        // The stored Right and Bottom lie just past the window, while a QRect made of two points
        // includes its second one, hence the - 1: 100 to 950 becomes 100 to 949, which is 850
        // wide.
        QCOMPARE(QRect(QPoint(stored["Left"].toInt(), stored["Top"].toInt()),
                       QPoint(stored["Right"].toInt() - 1, stored["Bottom"].toInt() - 1)),
                 expected);
        QCOMPARE(stored["Maximized"].toInt(), 0);
    }

    void maximizedRoundTrip()
    {
        Store({{"Maximized", 1}, {"Left", 100}, {"Top", 80}, {"Right", 950}, {"Bottom", 730}});
        {
            CQuilloraDlg dialog;
            dialog.show();
            QVERIFY(dialog.isMaximized());
            dialog.showNormal();
            // The window system may change the state a little later, so the comparison is retried
            // until it holds or times out.
            QTRY_COMPARE(QRect(dialog.pos(), dialog.size()), QRect(100, 80, 850, 650));
            // Closed maximized after a move: the earlier rectangle stays.
            dialog.move(200, 150);
            // The move to (200, 150) comes before maximizing, so a close that stored the latest
            // normal position would write 200 and 150 in place of 100 and 80.
            dialog.showMaximized();
            QTRY_VERIFY(dialog.isMaximized());
            dialog.close();
        }
        const Values stored = Stored();
        QCOMPARE(stored["Maximized"].toInt(), 1);
        QCOMPARE(stored["Left"].toInt(), 100);
        QCOMPARE(stored["Top"].toInt(), 80);
        QCOMPARE(stored["Right"].toInt(), 950);
        QCOMPARE(stored["Bottom"].toInt(), 730);
    }

    void outputFolderAndPageSize()
    {
        const QString typed = m_home.Path() + "/typed but never used";
        // 5 and 400 mm are far from any usual paper, and both must be taken as they are, without
        // being pulled into a narrower range.
        Store({{"OutputPath", "/elsewhere"}, {"PageWidth", 5}, {"PageHeight", 400}});
        {
            CQuilloraDlg dialog;
            dialog.show();
            QCOMPARE(GlobalOptions->PageWidth.Tenths(), 50);
            QCOMPARE(GlobalOptions->PageHeight.Tenths(), 4000);
            auto *box = Child<QLineEdit>(dialog, ControlName::OutputFolder);
            QCOMPARE(box->text(), QString("/elsewhere"));
            QTest::mouseClick(Child<QRadioButton>(dialog, ControlName::SourceFolderOption),
                              Qt::LeftButton);
            // The text is set after the source folder was chosen, so the folder must be saved even
            // while it is not in use.
            box->setText(typed);
            dialog.close();
        }
        QCOMPARE(Stored()["OutputPath"].toString(), typed);
        QCOMPARE(Stored()["PageWidth"].toInt(), 5);
        QCOMPARE(Stored()["SaveInSourceFolder"].toInt(), 1);

        // The output choice comes back, with the last folder in its greyed box.
        {
            CQuilloraDlg dialog;
            // Checked before show, so the choice and the greyed controls must already be right
            // once the dialog is built.
            QVERIFY(Child<QRadioButton>(dialog, ControlName::SourceFolderOption)->isChecked());
            QVERIFY(!Child<QRadioButton>(dialog, ControlName::CustomizeOption)->isChecked());
            auto *box = Child<QLineEdit>(dialog, ControlName::OutputFolder);
            QCOMPARE(box->text(), typed);
            QVERIFY(!box->isEnabled());
            QVERIFY(!Child<QPushButton>(dialog, ControlName::Browse)->isEnabled());
            dialog.show();
            QTest::mouseClick(Child<QRadioButton>(dialog, ControlName::CustomizeOption),
                              Qt::LeftButton);
            dialog.close();
        }
        QCOMPARE(Stored()["SaveInSourceFolder"].toInt(), 0);
        // A third dialog reads the 0 just stored, which shows that the way back to a chosen folder
        // is kept as well.
        CQuilloraDlg dialog;
        QVERIFY(Child<QRadioButton>(dialog, ControlName::CustomizeOption)->isChecked());
        QVERIFY(Child<QLineEdit>(dialog, ControlName::OutputFolder)->isEnabled());
    }

    // The renderer's name in any letter case; one that names no renderer chooses automatically,
    // as nothing stored does. Written back as its own name, or empty.
    void renderer_data()
    {
        // An invalid QVariant stands for a file without the key, which is not the same row as a
        // key holding an empty text.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("written");
        QTest::newRow("none") << QVariant() << int(RendererChoice::Automatic) << "";
        QTest::newRow("empty") << QVariant("") << int(RendererChoice::Automatic) << "";
        QTest::newRow("chromium") << QVariant("chromium") << int(RendererChoice::Chromium)
                                  << "chromium";
        // Blanks around the name are dropped as well, and what is written back is the plain
        // lower-case name.
        QTest::newRow("Chromium") << QVariant(" Chromium ") << int(RendererChoice::Chromium)
                                  << "chromium";
        QTest::newRow("wkhtmltopdf")
            << QVariant("wkhtmltopdf") << int(RendererChoice::Wkhtmltopdf) << "wkhtmltopdf";
        QTest::newRow("auto") << QVariant("auto") << int(RendererChoice::Automatic) << "";
        QTest::newRow("unknown") << QVariant("webkit") << int(RendererChoice::Automatic) << "";
    }

    void renderer()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, choice);
        QFETCH(QString, written);
        // The key is left out altogether for the invalid value; storing the invalid value itself
        // could still create the key.
        Store(stored.isValid() ? Values({{"Renderer", stored}}) : Values());
        {
            CQuilloraDlg dialog;
            QCOMPARE(int(GlobalOptions->Renderer), choice);
            dialog.close();
        }
        QCOMPARE(Stored()["Renderer"], QVariant(written));
    }

    // With no size stored, the first start takes the paper of the user's locale.
    void pageSizeOfTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("no country") << "C.UTF-8"
                                    << "A4" << 2100 << 2970;
        QTest::newRow("Germany") << "de_DE.UTF-8"
                                 << "A4" << 2100 << 2970;
        QTest::newRow("United States") << "en_US.UTF-8"
                                       << "US Letter" << 2159 << 2794;
        // The country decides, not the language: French in Canada gets US Letter.
        QTest::newRow("Canada, in French") << "fr_CA.UTF-8"
                                           << "US Letter" << 2159 << 2794;
        QTest::newRow("Mexico") << "es_MX.UTF-8"
                                << "US Letter" << 2159 << 2794;
    }

    void pageSizeOfTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, label);
        QFETCH(int, width);
        QFETCH(int, height);
        // Must be set before the dialog is built, because that is when the missing size is filled
        // in.
        qputenv("LC_ALL", locale.toUtf8());
        {
            CQuilloraDlg dialog;
            QCOMPARE(GlobalOptions->PageWidth.Tenths(), width);
            QCOMPARE(GlobalOptions->PageHeight.Tenths(), height);
            QCOMPARE(Child<QComboBox>(dialog, ControlName::PageSize)->currentText(), label);
            dialog.close();
        }
        // Once stored, the size is the user's, wherever the locale goes.
        qputenv("LC_ALL", width == 2100 ? "en_US.UTF-8" : "de_DE.UTF-8");
        CQuilloraDlg dialog;
        QCOMPARE(GlobalOptions->PageWidth.Tenths(), width);
        QCOMPARE(GlobalOptions->PageHeight.Tenths(), height);
    }

    // US Letter chosen in the window is stored to the tenth and comes back as
    // itself; a size of one's own is typed.
    void pageSizeChosenInTheWindow()
    {
        {
            CQuilloraDlg dialog;
            dialog.show();
            auto *sizes = Child<QComboBox>(dialog, ControlName::PageSize);
            auto *width = Child<QDoubleSpinBox>(dialog, ControlName::PageWidth);
            QCOMPARE(sizes->currentText(), QString("A4"));
            // The fields are locked while a named paper is chosen; only the custom entry opens
            // them.
            QVERIFY(!width->isEnabled());
            sizes->setFocus();
            QTest::keyClick(sizes, Qt::Key_Down); // A5
            QTest::keyClick(sizes, Qt::Key_Down); // US Letter
            QCOMPARE(sizes->currentText(), QString("US Letter"));
            QCOMPARE(width->value(), 215.9);
            QCOMPARE(Child<QDoubleSpinBox>(dialog, ControlName::PageHeight)->value(), 279.4);
            dialog.close();
        }
        // Compared as text, so that 215.9 must be written with exactly one decimal and not as a
        // long binary fraction.
        QCOMPARE(Stored()["PageWidth"].toString(), QString("215.9"));
        QCOMPARE(Stored()["PageHeight"].toString(), QString("279.4"));
        {
            CQuilloraDlg dialog;
            dialog.show();
            QCOMPARE(GlobalOptions->PageWidth.Tenths(), 2159);
            QCOMPARE(GlobalOptions->PageHeight.Tenths(), 2794);
            auto *sizes = Child<QComboBox>(dialog, ControlName::PageSize);
            QCOMPARE(sizes->currentText(), QString("US Letter"));

            // Custom size: the fields open for typing, each taken as it is done.
            sizes->setFocus();
            // End goes to the last entry of the list, which is the custom one. Choosing it also
            // moves the focus to the width, as checked below.
            QTest::keyClick(sizes, Qt::Key_End);
            QCOMPARE(sizes->currentText(), QString("Custom size"));
            auto *width = Child<QDoubleSpinBox>(dialog, ControlName::PageWidth);
            QVERIFY(width->isEnabled());
            QCOMPARE(dialog.focusWidget(), width);
            // Selecting the old 215.9 lets the typed digits replace it instead of being inserted
            // into it.
            width->selectAll();
            QTest::keyClicks(width, "150.5");
            // Return finishes the entry, and the width becomes 1505 tenths while the height keeps
            // the 2794 of US Letter.
            QTest::keyClick(width, Qt::Key_Return);
            QCOMPARE(GlobalOptions->PageWidth.Tenths(), 1505);
            QCOMPARE(GlobalOptions->PageHeight.Tenths(), 2794);
            dialog.close();
        }
        QCOMPARE(Stored()["PageWidth"].toString(), QString("150.5"));
        CQuilloraDlg dialog;
        // The choice itself is not stored as a key the test looks at; 150.5 x 279.4 fits no named
        // paper, so the reopened window must show the custom entry.
        QCOMPARE(Child<QComboBox>(dialog, ControlName::PageSize)->currentText(),
                 QString("Custom size"));
    }

    // Tenths of a millimetre go in and come out as decimals (US Letter is exact); whole
    // millimetres stay the numbers they always were; what is no length falls back to A4.
    void pageSizeInTenths()
    {
        Store({{"PageWidth", "215.9"}, {"PageHeight", "279.4"}});
        {
            CQuilloraDlg dialog;
            QCOMPARE(GlobalOptions->PageWidth.Tenths(), 2159);
            QCOMPARE(GlobalOptions->PageHeight.Tenths(), 2794);
            // Changed behind the window's back, so close must save what GlobalOptions holds. 280
            // mm is 2800 tenths and is written as 280, without a decimal.
            GlobalOptions->PageHeight = PaperLength::FromMillimetres(280);
            dialog.close();
        }
        QCOMPARE(Stored()["PageWidth"].toString(), QString("215.9"));
        QCOMPARE(Stored()["PageHeight"].toString(), QString("280"));

        // One value is no number, and the other is finer than a tenth: 279.45 mm would be 2794.5
        // tenths. It is refused, not rounded.
        Store({{"PageWidth", "wide"}, {"PageHeight", "279.45"}});
        CQuilloraDlg dialog;
        QCOMPARE(GlobalOptions->PageWidth, COptions::kDefaultPageWidth);
        QCOMPARE(GlobalOptions->PageHeight, COptions::kDefaultPageHeight);
    }

    void overlongStoredFolder()
    {
        // The slash makes it 301 characters, over the limit of 260 that the message names.
        const QString overlong = "/" + QString(300, 'x');
        Store({{"OutputPath", overlong}});
        CQuilloraDlg dialog;
        MessageRecorder messages;
        // Installed before show, so a message given during the start would be recorded too and
        // upset the exact list below.
        messages.Install(dialog);
        dialog.show();
        // Shown whole; every read complains, and the start goes on with it.
        QCOMPARE(Child<QLineEdit>(dialog, ControlName::OutputFolder)->text(), overlong);
        // Stands in for the file picker, so the click on Add Files gets its book without waiting
        // for a user.
        dialog.PickSourceFiles = [] { return QStringList({Book("sample.azw")}); };
        QTest::mouseClick(Child<QPushButton>(dialog, ControlName::AddFiles), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(dialog, ControlName::ConvertAll), Qt::LeftButton);
        // The click on Convert All gives both messages in this order: the folder is first found
        // too long, then looked for all the same and not found.
        QCOMPARE(messages.Texts, QStringList({"Enter no more than 260 characters.",
                                              "The output folder doesn't exist."}));
        // Emptied so that the next comparison sees only what closing the window adds.
        messages.Texts.clear();
        dialog.close();
        QCOMPARE(messages.Texts, QStringList({"Enter no more than 260 characters."}));
        // The complaint does not stop the save, and the text is neither cut to 260 characters nor
        // dropped.
        QCOMPARE(Stored()["OutputPath"].toString(), overlong);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included after it;
// without that the program would not link.
TARNWICK_UI_TEST_MAIN(TestSettings)
#include "test_settings.moc"
