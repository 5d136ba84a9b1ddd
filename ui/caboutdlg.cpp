/*
 * Builds a fixed grid of icon, texts and an Ok button; the icon and first text line start empty,
 * so the caller fills them through the setters before exec().
 */
#include "caboutdlg.h"

#include "controlids.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>

CAboutDlg::CAboutDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About.."));
    m_icon = new QLabel(this);
    m_icon->setObjectName(ControlName::AboutIcon);
    m_icon->setFixedSize(48, 48);
    m_text = new QLabel(this);
    m_text->setObjectName(ControlName::AboutText);
    auto *purpose = new QLabel(tr("Converts AZW e-books into PDF documents."), this);
    auto *copyright = new QLabel(tr("Copyright (C) Brimlow"), this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *grid = new QGridLayout(this);
    // Spans the three text rows; without the top alignment the 48-pixel label would be centred in
    // a taller span.
    grid->addWidget(m_icon, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(m_text, 0, 1);
    grid->addWidget(purpose, 1, 1);
    grid->addWidget(copyright, 2, 1);
    grid->addWidget(buttons, 3, 0, 1, 2);
}

void CAboutDlg::SetText(const QString &text)
{
    m_text->setText(text);
}

void CAboutDlg::SetIcon(const QIcon &icon)
{
    // The size is fixed in the constructor, so this works before any layout has run.
    m_icon->setPixmap(icon.pixmap(m_icon->size()));
}
