#pragma once

#include "pagesize.h"

#include <QString>
#include <cstdint>

class QSettings;

// The store of COptions in QSettings (organisation "Brimlow", application
// name from the program file). All values sit directly under the
// application's key.

// Reads OutputPath, PageWidth, PageHeight, SaveInSourceFolder and Renderer into GlobalOptions;
// a page size never stored is the paper of the user's locale.
void LoadSettings();
// Writes them from GlobalOptions.
void SaveSettings();

// The output folder used when none is saved.
QString DefaultOutputPath();

// A stored 32-bit number, or fallback when there is none or it does not fit.
int32_t ReadSettingsNumber(const QSettings &settings, const QString &name, int32_t fallback);
// A stored length in millimetres: a 32-bit number as ReadSettingsNumber reads it, or a decimal
// with tenths ("215.9"); fallback when there is none or it is neither.
PaperLength ReadSettingsLength(const QSettings &settings, const QString &name,
                               PaperLength fallback);
// Whole millimetres as a number, as they always were stored; others as their decimal text.
void WriteSettingsLength(QSettings &settings, const QString &name, PaperLength length);
