#pragma once

#include "azwpdfeng.h"
#include "cxskinbutton.h"

#include <QBrush>
#include <QDialog>
#include <QIcon>
#include <QList>
#include <QMessageBox>
#include <QPixmap>
#include <QSet>
#include <cstdint>
#include <functional>

class CAdsDialog;
class CMyListCtrl;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QUrl;

// The main window: the file list, the output options, the conversion control
// and its status display. It owns the engine and the one COptions object.
class CQuilloraDlg : public QDialog
{
    Q_OBJECT

public:
    // The file list's columns.
    enum Column { FileColumn, SizeColumn, PathColumn, StatusColumn, ColumnCount };

    CQuilloraDlg();
    ~CQuilloraDlg() override;

    // The pickers and message boxes, replaceable by tests.
    std::function<QStringList()> PickSourceFiles;
    std::function<QString()> PickFolder;
    std::function<QMessageBox::StandardButton(const QString &text, QMessageBox::StandardButtons)>
        ShowMessage;
    // Opens an address in the system's browser; false when none could be opened.
    std::function<bool(const QUrl &)> OpenUrl;

    // Whether a conversion worker may still call back (from the start until
    // the run's last notification has been handled).
    bool IsRunActive() const { return m_runActive; }
    // Ends the program as a close would, asking nothing: open questions get
    // their No, a run is stopped (its tool ended), and the window ends once
    // the run has. For a request from outside, such as SIGTERM.
    void QuitNow();
    // Whether the worker waits for the answer to the stop question.
    bool IsWorkerHeld() const { return Engine.IsWorkerHeld(); }

    // Adds books as Add File(s) and Add Folder do: a folder stands for its
    // books, other files are passed over. For a drop and the command line;
    // during a run they wait for its end.
    void AddSourcePaths(const QStringList &paths);

    int32_t RunControlsShown = 0;
    QList<int32_t> QueuedRows;
    QString OutputFolder;
    CAdsDialog *AdPanel = nullptr;

    static int32_t OnStatus(void *callbackData, int32_t event, int32_t index, int32_t value);

public slots:
    // Enter and Escape end nothing.
    void accept() override {}
    void reject() override {}

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
#ifdef Q_OS_WIN
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;
#endif

private:
    void CreateControls();
    void OnInitDialog();
    bool UpdateData(bool saveAndValidate);
    void SetupFileList();
    void SetTabOrder();
    void FitTexts();

    // The look: the background bitmaps, the picture buttons, the colours.
    void LoadBackgroundBitmaps();
    void SetupSkinButtons();
    void SetControlColours();
    void DrawWindowBackground(QPainter &painter, const QRegion &region);
    void CreateAdPanel();
    void Layout(int width, int height);
    void SetColumnWidths(int sizeUnits);
    void ShowAboutBox();
    void OpenWebSite();
    void LayoutLinkRow(int width, int height);
    void EndDialog();
    QMessageBox::StandardButton Message(const QString &text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);

    // The file list.
    void OnAddFiles();
    void OnAddFolder();
    // A book to add: its full path and its name.
    struct SourceFile
    {
        QString fullPath;
        QString fileName;
    };
    // Adds the books, and names those already listed in one message.
    void AddSourceFiles(const QList<SourceFile> &files);
    // False, adding nothing, for a book already listed.
    bool AddSourceFile(const QString &fullPath, const QString &fileName);
    void ReportAlreadyAdded(const QStringList &names);
    // The books directly inside a folder, by name.
    QStringList BooksInFolder(const QString &folder) const;
    void OnRemoveSelected();
    void OnRemoveAll();
    QString SourcePathOfRow(int row) const;

    // The output options.
    void OnSourceFolderOption();
    void OnCustomizeOption();
    void ChooseOutputOption(bool sourceFolder);
    void OnBrowse();
    void ApplyOptionState();

    // The page size.
    void SetupPageSize();
    void ShowPageSize();
    void OnPageSizeChosen(int index);
    void OnCustomPageSize();

    // The conversion.
    void OnConvertAll();
    void OnConvertSelected();
    void OnStop();
    // What both Convert buttons check first: no run yet, some rows listed.
    bool CanStartConversion();
    bool CheckOutputFolder();
    bool OutputFolderExists() const;
    // Hands the rows to the engine, only the checked ones or all of them.
    void QueueRows(bool checkedOnly);
    void StartRun();
    void SetRunningState(bool running);
    void ClearStatusColumn();
    void SetProgressPos(int value);
    int32_t HandleStatus(StatusEvent event, int32_t index, int32_t value);
    int32_t AskOverwrite(int32_t index);
    void ShowRunState(JobState state);
    bool ShowJobState(int32_t index, JobState state);
    void EndFinishedJob(int32_t index);
    void SetRowStatus(int32_t index, const QString &text);
    void SetStatusToolTip(int row, const QString &text);
    void ShowRunSummary(bool stopped);

    CMyListCtrl *m_fileList = nullptr;
    CxSkinButton *m_addFiles = nullptr;
    CxSkinButton *m_addFolder = nullptr;
    CxSkinButton *m_removeAll = nullptr;
    CxSkinButton *m_removeSelected = nullptr;
    CxSkinButton *m_help = nullptr;
    CxSkinButton *m_convertAll = nullptr;
    CxSkinButton *m_convertSelected = nullptr;
    CxSkinButton *m_stop = nullptr;
    QPushButton *m_browse = nullptr;
    QRadioButton *m_sourceFolderOption = nullptr;
    QRadioButton *m_customizeOption = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_link = nullptr;
    QFrame *m_adFrame = nullptr;
    QLabel *m_outputLabel = nullptr;
    QLineEdit *m_outputBox = nullptr;
    QLabel *m_pageLabel = nullptr;
    QComboBox *m_pageSize = nullptr;
    QDoubleSpinBox *m_pageWidth = nullptr;
    QLabel *m_pageBy = nullptr;
    QDoubleSpinBox *m_pageHeight = nullptr;
    QLabel *m_pageUnit = nullptr;
    QLabel *m_summary = nullptr;
    QIcon m_finishedMark;
    QIcon m_failedMark;

    // The background bitmaps, as loaded for the screen scale in m_bitmapRatio.
    QPixmap m_bannerBackdrop; // the banner over the column: the banner buttons' backdrop
    QPixmap m_optionsPanel;
    QPixmap m_banner;
    QPixmap m_adColumn;
    QPixmap m_topStrip;
    QPixmap m_sideStrip;
    QSize m_optionsPanelSize;
    qreal m_bitmapRatio = 0;
    // Recomputed at every background drawing.
    QRect ListRect;
    QRect AdFrameRect;
    QRect OptionsRect;
    // The window's pale background colour, behind the controls that have none.
    QBrush BackgroundBrush{QColor(247, 251, 255)};

    QIcon AppIcon;
    // File and Path of every row, to refuse duplicates without a scan.
    QSet<QString> m_listed;
    bool m_runActive = false;
    bool m_stopAsked = false; // the stop question is open
    // "Custom size" chosen: the size is shown as one's own even when it is a
    // named one.
    bool m_pageCustom = false;
    // Yes to All or No to All, for the rest of the run.
    enum class OverwriteAnswer { Ask, ReplaceAll, KeepAll };
    OverwriteAnswer m_overwriteAnswer = OverwriteAnswer::Ask;
    // What the run did, book by book: the jobs whose PDF existed and was kept,
    // and the counts of the end-of-run line.
    QSet<int32_t> m_keptJobs;
    int m_converted = 0;
    int m_failed = 0;
    int m_stopped = 0;
    QStringList m_pendingPaths; // handed over during a run
    bool m_closePending = false;
    bool m_ended = false;

    // Last, so that it goes first: its destructor waits for its worker.
    AzwPdfEng Engine;
};
