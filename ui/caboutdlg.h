#pragma once

#include <QDialog>
#include <QIcon>

class QLabel;

// The About box: the program's name and version beside its icon.
class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget *parent = nullptr);

    void SetText(const QString &text);
    void SetIcon(const QIcon &icon);

private:
    QLabel *m_text = nullptr;
    QLabel *m_icon = nullptr;
};
