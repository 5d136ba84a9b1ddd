#include "cquilloradlg.h"

#include "caboutdlg.h"
#include "cadsdialog.h"
#include "clinklabel.h"
#include "cmylistctrl.h"
#include "controlids.h"
#include "coptions.h"
#include "cxskinbutton.h"
#include "loadpngresource.h"
#include "pictureids.h"
#include "settingsstore.h"
#include "windowplacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QUrl>
#include <cwchar>
#include <type_traits>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

constexpr int kOutputFolderLimit = 260;
// Width of the right-hand column that holds the advertisement panel.
constexpr int kAdFrameWidth = 250;
constexpr int kMinimumWidth = 850;
constexpr int kMinimumHeight = 650;
constexpr int kLayoutMinWidth = 800;
constexpr int kLayoutMinHeight = 600;

QString WebSite()
{
    return QStringLiteral(TARNWICK_WEBSITE);
}

template <typename T> T *Make(QWidget *parent, const char *name, const QString &text = {})
{
    auto *widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    if constexpr (std::is_base_of_v<QPushButton, T> || std::is_base_of_v<QRadioButton, T> ||
                  std::is_base_of_v<QLabel, T>)
        widget->setText(text);
    return widget;
}

// The engine's filter list, pairs of NUL-ended description and ";"-separated
// patterns up to an empty string, as Qt's "description (patterns)" entries. A
// description that ends with its own patterns, as Windows shows them, has them
// in Qt's blank-separated form instead.
QString QtFilter(const wchar_t *pairs)
{
    QStringList filters;
    while (pairs && *pairs) {
        const size_t descriptionLength = std::wcslen(pairs);
        QString description = QString::fromWCharArray(pairs, qsizetype(descriptionLength));
        pairs += descriptionLength + 1;
        const size_t patternLength = std::wcslen(pairs);
        const QString pattern = QString::fromWCharArray(pairs, qsizetype(patternLength));
        pairs += patternLength + (patternLength ? 1 : 0);
        const QString ownTail = QStringLiteral(" (") + pattern + QLatin1Char(')');
        if (description.endsWith(ownTail))
            description.chop(ownTail.size());
        filters.append(description + QStringLiteral(" (") +
                       QString(pattern).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                       QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace

CQuilloraDlg::CQuilloraDlg() : QDialog(nullptr)
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    for (const QString &size : QDir(QStringLiteral(":/icon/128")).entryList())
        AppIcon.addFile(QStringLiteral(":/icon/128/") + size);
    // The controls' places and sizes are fixed; a dialog-sized font fits them.
    QFont dialogFont = font();
    dialogFont.setPointSize(8);
    setFont(dialogFont);

    PickSourceFiles = [this] {
        return QFileDialog::getOpenFileNames(this, QStringLiteral("Select Files"), QString(),
                                             QtFilter(Engine.GetFilterText()));
    };
    PickFolder = [this] {
        return QFileDialog::getExistingDirectory(this, QStringLiteral("Select a folder"), QString(),
                                                 QFileDialog::ShowDirsOnly);
    };
    ShowMessage = [this](const QString &text, QMessageBox::StandardButtons buttons) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tarnwick"), text, buttons, this);
        // A name or an address in a message can be copied.
        box.setTextInteractionFlags(Qt::TextSelectableByMouse);
        return QMessageBox::StandardButton(box.exec());
    };
    OpenUrl = [](const QUrl &address) { return QDesktopServices::openUrl(address); };

    CreateControls();
    OnInitDialog();
}

CQuilloraDlg::~CQuilloraDlg()
{
    // Only the close path should get here; if not, the worker must still be
    // let through its last notifications before the engine waits for it.
    if (m_runActive) {
        m_closePending = true;
        Engine.RequestStop();
        while (m_runActive)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (!m_ended) {
        delete GlobalOptions;
        GlobalOptions = nullptr;
    }
}

void CQuilloraDlg::CreateControls()
{
    m_fileList = Make<CMyListCtrl>(this, ControlName::FileList);
    m_addFiles = Make<CxSkinButton>(this, ControlName::AddFiles, QStringLiteral("Add File(s)"));
    m_addFolder = Make<CxSkinButton>(this, ControlName::AddFolder, QStringLiteral("Add Folder"));
    m_removeAll = Make<CxSkinButton>(this, ControlName::RemoveAll, QStringLiteral("Remove All"));
    m_removeSelected =
        Make<CxSkinButton>(this, ControlName::RemoveSelected, QStringLiteral("Remove Selected"));
    m_help = Make<CxSkinButton>(this, ControlName::Help, QStringLiteral("Help"));
    m_convertAll = Make<CxSkinButton>(this, ControlName::ConvertAll, QStringLiteral("Convert All"));
    m_convertSelected =
        Make<CxSkinButton>(this, ControlName::ConvertSelected, QStringLiteral("Convert Selected"));
    m_stop = Make<CxSkinButton>(this, ControlName::Stop, QStringLiteral("Stop"));
    m_browse = Make<QPushButton>(this, ControlName::Browse, QStringLiteral("Browse..."));
    m_sourceFolderOption =
        Make<QRadioButton>(this, ControlName::SourceFolderOption,
                           QStringLiteral("Save target file(s) in source folder."));
    m_customizeOption =
        Make<QRadioButton>(this, ControlName::CustomizeOption, QStringLiteral("Customize :"));
    m_progress = Make<QProgressBar>(this, ControlName::Progress);
    m_link = Make<CLinkLabel>(this, ControlName::WebLink);
    m_adFrame = Make<QFrame>(this, ControlName::AdFrame);
    m_outputLabel = Make<QLabel>(this, ControlName::OutputLabel, QStringLiteral("Output Folder :"));
    m_outputBox = Make<QLineEdit>(this, ControlName::OutputFolder);
    m_pageLabel = Make<QLabel>(this, ControlName::PageSizeLabel, QStringLiteral("Page Size :"));
    m_pageSize = Make<QComboBox>(this, ControlName::PageSize);
    m_pageWidth = Make<QDoubleSpinBox>(this, ControlName::PageWidth);
    m_pageBy = Make<QLabel>(this, "pageSizeBy", QStringLiteral("\u00d7"));
    m_pageHeight = Make<QDoubleSpinBox>(this, ControlName::PageHeight);
    m_pageUnit = Make<QLabel>(this, "pageSizeUnit", QStringLiteral("mm"));
    m_summary = Make<QLabel>(this, ControlName::RunSummary);

    // Sizes of the window's template; the banner buttons and Convert buttons
    // take the sizes of their pictures.
    m_addFiles->setGeometry(7, 23, 156, 44);
    m_addFolder->setGeometry(193, 23, 156, 44);
    m_removeSelected->setGeometry(378, 23, 156, 44);
    m_removeAll->setGeometry(567, 23, 138, 44);
    m_help->resize(80, 35);
    m_convertAll->resize(144, 50);
    m_convertSelected->resize(186, 50);
    m_stop->resize(39, 25);
    m_progress->resize(280, 22);
    m_outputLabel->resize(85, 20);
    m_sourceFolderOption->resize(260, 20);
    m_customizeOption->resize(79, 20);
    // "Customize :" has to fit before the box at its fixed place.
    for (QRadioButton *option : {m_sourceFolderOption, m_customizeOption})
        option->setStyleSheet(QStringLiteral("QRadioButton { spacing: 2px; }"));
    m_outputBox->resize(210, 22);
    m_browse->resize(75, 23);
    m_pageLabel->resize(85, 20);
    m_pageSize->resize(130, 22);
    m_pageWidth->resize(66, 22);
    m_pageBy->resize(14, 20);
    m_pageHeight->resize(66, 22);
    m_pageUnit->resize(26, 20);
    m_link->resize(320, 20);
    m_summary->resize(320, 20);
    m_adFrame->resize(kAdFrameWidth, 500);
    m_fileList->setGeometry(5, 92, 580, 400);
    setMinimumSize(kMinimumWidth, kMinimumHeight);

    // Books dropped anywhere on the window go into the list: no control
    // takes a drop for itself (the folder box would take it as text).
    setAcceptDrops(true);
    m_outputBox->setAcceptDrops(false);

    // Enter presses no button: only mouse and Space do.
    for (QPushButton *button : findChildren<QPushButton *>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // The idle set.
    m_stop->hide();
    m_progress->hide();
    m_progress->setTextVisible(false);
    m_summary->hide();

    connect(m_stop, &QPushButton::clicked, this, &CQuilloraDlg::OnStop);
    connect(m_convertAll, &QPushButton::clicked, this, &CQuilloraDlg::OnConvertAll);
    connect(m_convertSelected, &QPushButton::clicked, this, &CQuilloraDlg::OnConvertSelected);
    connect(m_addFiles, &QPushButton::clicked, this, &CQuilloraDlg::OnAddFiles);
    connect(m_addFolder, &QPushButton::clicked, this, &CQuilloraDlg::OnAddFolder);
    connect(m_removeSelected, &QPushButton::clicked, this, &CQuilloraDlg::OnRemoveSelected);
    connect(m_browse, &QPushButton::clicked, this, &CQuilloraDlg::OnBrowse);
    connect(m_sourceFolderOption, &QRadioButton::clicked, this,
            &CQuilloraDlg::OnSourceFolderOption);
    connect(m_customizeOption, &QRadioButton::clicked, this, &CQuilloraDlg::OnCustomizeOption);
    connect(m_removeAll, &QPushButton::clicked, this, &CQuilloraDlg::OnRemoveAll);
    connect(m_help, &QPushButton::clicked, this, &CQuilloraDlg::OpenWebSite);
    connect(m_link, &QLabel::linkActivated, this, &CQuilloraDlg::OpenWebSite);

    // The link is reached by Tab too, and followed with Enter.
    m_link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    SetupPageSize();
    SetControlColours();
    SetTabOrder();
}

void CQuilloraDlg::FitTexts()
{
    // The controls' places are fixed: a text that would run past its control
    // (into the next one) is drawn a little smaller instead, the same size
    // for the texts of one group.
    const auto needed = [](QWidget *control) {
        if (auto *button = qobject_cast<QPushButton *>(control))
            return button->fontMetrics().horizontalAdvance(button->text()) +
                   2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        return control->sizeHint().width();
    };
    const auto fitting = [&](QWidget *control) {
        const QFont original = control->font();
        QFont smaller = original;
        while (needed(control) > control->width() && smaller.pointSizeF() > 6) {
            smaller.setPointSizeF(smaller.pointSizeF() - 0.5);
            control->setFont(smaller);
        }
        control->setFont(original);
        return smaller.pointSizeF();
    };
    const QList<QList<QWidget *>> groups = {
        {m_pageLabel, m_outputLabel, m_sourceFolderOption, m_customizeOption},
        {m_browse},
        {m_link}};
    for (const QList<QWidget *> &group : groups) {
        qreal size = font().pointSizeF();
        for (QWidget *control : group)
            size = qMin(size, fitting(control));
        for (QWidget *control : group) {
            QFont fitted = control->font();
            fitted.setPointSizeF(size);
            control->setFont(fitted);
        }
    }
}

void CQuilloraDlg::SetTabOrder()
{
    // As a reader goes: the banner from left to right, the list, the page
    // size, the output options, the Convert buttons (or Stop), and the link at
    // the bottom.
    const QList<QWidget *> order = {
        m_addFiles,   m_addFolder,          m_removeSelected,  m_removeAll,
        m_help,       m_fileList,           m_pageSize,        m_pageWidth,
        m_pageHeight, m_sourceFolderOption, m_customizeOption, m_outputBox,
        m_browse,     m_convertSelected,    m_convertAll,      m_stop,
        m_link};
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void CQuilloraDlg::OnInitDialog()
{
#ifdef Q_OS_WIN
    if (HMENU menu = GetSystemMenu(HWND(winId()), FALSE)) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, ControlId::AboutCommand, L"&About...");
    }
#endif
    setWindowIcon(AppIcon);
    setWindowTitle(QStringLiteral("Tarnwick"));

    delete GlobalOptions;
    GlobalOptions = new COptions;
    LoadSettings();
    LoadWindowPlacement(this);
    // A chosen renderer that is missing names the setting that chooses the other.
    Engine.RendererHint = [file =
                               QSettings().fileName().toStdWString()](std::wstring_view renderer) {
        return L"set Renderer=" + std::wstring(renderer) + L" in " + file;
    };
    OutputFolder = QString::fromStdWString(GlobalOptions->OutputPath);

    LoadBackgroundBitmaps();
    SetupFileList();
    SetupSkinButtons();
    CreateAdPanel();

    // The output choice of the last session.
    (GlobalOptions->SaveInSourceFolder ? m_sourceFolderOption : m_customizeOption)
        ->setChecked(true);
    ChooseOutputOption(GlobalOptions->SaveInSourceFolder);
    ShowPageSize();
    m_link->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(WebSite().toHtmlEscaped()));
    m_link->setTextFormat(Qt::RichText);
    FitTexts();
    UpdateData(false);
    m_fileList->setFocus();
}

bool CQuilloraDlg::UpdateData(bool saveAndValidate)
{
    if (!saveAndValidate) {
        // A longer stored folder is shown whole, not cut; reading it fails below.
        m_outputBox->setMaxLength(qMax(kOutputFolderLimit, int(OutputFolder.size())));
        m_outputBox->setText(OutputFolder);
        return true;
    }
    OutputFolder = m_outputBox->text();
    if (OutputFolder.size() > kOutputFolderLimit) {
        Message(QStringLiteral("Enter no more than %1 characters.").arg(kOutputFolderLimit));
        m_outputBox->setFocus();
        return false;
    }
    return true;
}

void CQuilloraDlg::SetupFileList()
{
    m_fileList->raise();
    m_fileList->setAccessibleName(QStringLiteral("Books"));
    m_fileList->setColumnCount(ColumnCount);
    m_fileList->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Size(KB)"),
                                 QStringLiteral("Path"), QStringLiteral("Status")});
    for (int column : {FileColumn, PathColumn, StatusColumn})
        m_fileList->headerItem()->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
    m_fileList->headerItem()->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
    m_fileList->header()->setStretchLastSection(false);
    // A wider Size column until the first layout pass narrows it.
    SetColumnWidths(3);
    m_fileList->ShowHeaderCheckBox();
    // The marks of finished and failed books, drawn for every scale.
    m_finishedMark = LoadIconResource(QStringLiteral("mark"), picture::kFinishedMark);
    m_failedMark = LoadIconResource(QStringLiteral("mark"), picture::kFailedMark);
}

void CQuilloraDlg::CreateAdPanel()
{
    // On the frame's place, above it; the layout moves both together.
    const QRect place = m_adFrame->geometry();
    AdPanel = new CAdsDialog(this);
    AdPanel->setGeometry(place);
    AdPanel->show();
}

void CQuilloraDlg::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    Layout(width(), height());
}

void CQuilloraDlg::Layout(int width, int height)
{
    const int w = qMax(width, kLayoutMinWidth);
    const int h = qMax(height, kLayoutMinHeight);
    const int adWidth = m_adFrame->width();
    m_fileList->setGeometry(5, 92, w - adWidth - 15, h - 284);
    SetColumnWidths(2);
    m_help->setGeometry(w - 125, 26, 80, 35);
    if (AdPanel)
        AdPanel->setGeometry(w - 5 - AdPanel->width(), 92, AdPanel->width(), h - 97);
    m_adFrame->setGeometry(w - 5 - adWidth, 92, adWidth, h - 97);
    m_pageLabel->move(w - 778, h - 177);
    m_pageSize->move(w - 687, h - 178);
    m_pageWidth->move(w - 550, h - 178);
    m_pageBy->move(w - 482, h - 177);
    m_pageHeight->move(w - 466, h - 178);
    m_pageUnit->move(w - 397, h - 177);
    m_outputLabel->move(w - 778, h - 150);
    m_sourceFolderOption->move(w - 687, h - 150);
    m_customizeOption->move(w - 687, h - 125);
    m_outputBox->move(w - 608, h - 125);
    m_browse->move(w - 390, h - 125);
    m_convertSelected->move(w - 680, h - 90);
    m_convertAll->move(w - 480, h - 90);
    m_progress->move(w - 680, h - 85);
    m_stop->move(w - 390, h - 85);
    LayoutLinkRow(w, h);
    update();
}

void CQuilloraDlg::LayoutLinkRow(int width, int height)
{
    // The link as wide as its text; the end-of-run line under the Convert
    // buttons, near the progress bar, and clear of the link.
    m_link->setGeometry(17, height - 35, qMin(320, m_link->sizeHint().width()), 20);
    const int left = qMax(width - 680, m_link->geometry().right() + 17);
    const int right = m_fileList->geometry().right() - 10;
    m_summary->setGeometry(left, height - 35, qMax(0, right - left), 20);
}

void CQuilloraDlg::SetColumnWidths(int sizeUnits)
{
    // The list's own client width, known at once (its viewport follows later),
    // in thirteenths; Status takes the rest, to the list's right edge.
    int client = m_fileList->contentsRect().width();
    if (m_fileList->verticalScrollBar()->isVisible())
        client -= m_fileList->verticalScrollBar()->width();
    const int unit = client / 13;
    m_fileList->setColumnWidth(FileColumn, 4 * unit);
    m_fileList->setColumnWidth(SizeColumn, sizeUnits * unit);
    m_fileList->setColumnWidth(PathColumn, 4 * unit);
    m_fileList->setColumnWidth(StatusColumn, client - (8 + sizeUnits) * unit);
}

void CQuilloraDlg::contextMenuEvent(QContextMenuEvent *event)
{
#ifdef Q_OS_WIN
    QDialog::contextMenuEvent(event);
#else
    // No system menu to extend here: the About entry lives in this menu.
    QMenu menu(this);
    menu.addAction(QStringLiteral("&About..."), this, &CQuilloraDlg::ShowAboutBox);
    menu.exec(event->globalPos());
#endif
}

#ifdef Q_OS_WIN
bool CQuilloraDlg::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    const auto *msg = static_cast<const MSG *>(message);
    if (msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == ControlId::AboutCommand) {
        ShowAboutBox();
        *result = 0;
        return true;
    }
    return QDialog::nativeEvent(eventType, message, result);
}
#endif

void CQuilloraDlg::ShowAboutBox()
{
    CAboutDlg about(this);
    about.SetText(QStringLiteral("%1 %2").arg(QStringLiteral("Tarnwick"), QStringLiteral("1.0")));
    about.SetIcon(AppIcon);
    about.exec();
}

void CQuilloraDlg::OpenWebSite()
{
    // Without a browser the address is still worth having.
    if (!OpenUrl(QUrl(WebSite())))
        Message(QStringLiteral("No web browser could be opened. Tarnwick's help is at:\n%1")
                    .arg(WebSite()));
}

QMessageBox::StandardButton CQuilloraDlg::Message(const QString &text,
                                                  QMessageBox::StandardButtons buttons)
{
    return ShowMessage(text, buttons);
}

void CQuilloraDlg::closeEvent(QCloseEvent *event)
{
    event->ignore();
    if (m_ended || m_closePending)
        return;
    if (Engine.RunState == JobState::Converting) {
        Message(QStringLiteral("Operation is not supported.\nPlease stop the converting."));
        return;
    }
    if (m_runActive) {
        // A stop is under way: the worker still reports to this window and
        // reads the settings. Leave the screen now, end once it has finished.
        m_closePending = true;
        hide();
        return;
    }
    EndDialog();
}

void CQuilloraDlg::QuitNow()
{
    if (m_ended)
        return;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible())
            box->close();
    }
    if (m_runActive) {
        // As a close while stopping: the run's end ends the window.
        m_closePending = true;
        hide();
        Engine.RequestStop();
        return;
    }
    EndDialog();
}

void CQuilloraDlg::EndDialog()
{
    m_ended = true;
    delete AdPanel;
    AdPanel = nullptr;

    UpdateData(true);
    if (GlobalOptions) {
        GlobalOptions->OutputPath = OutputFolder.toStdWString();
        GlobalOptions->SaveInSourceFolder = Engine.SaveInSourceFolder != 0;
        SaveSettings();
        SaveWindowPlacement(this);
        delete GlobalOptions;
        GlobalOptions = nullptr;
    }
    QDialog::done(QDialog::Rejected);
}
