#pragma once

#include <QString>

class QWidget;

// The store of COptions and the main window's placement, in QSettings
// (organisation "Brimlow", application name from the program file). All
// values sit directly under the application's key.

// Reads OutputPath, PageWidth and PageHeight into GlobalOptions.
void LoadSettings();
// Writes them from GlobalOptions.
void SaveSettings();
// Applies the saved placement to a window that is not yet shown.
void LoadWindowPlacement(QWidget *window);
void SaveWindowPlacement(const QWidget *window);

// The output folder used when none is saved.
QString DefaultOutputPath();
