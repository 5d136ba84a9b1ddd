#pragma once

#include <QString>
#include <cstdint>

class QSettings;

// The store of COptions in QSettings (organisation "Brimlow", application
// name from the program file). All values sit directly under the
// application's key.

// Reads OutputPath, PageWidth and PageHeight into GlobalOptions.
void LoadSettings();
// Writes them from GlobalOptions.
void SaveSettings();

// The output folder used when none is saved.
QString DefaultOutputPath();

// A stored 32-bit number, or fallback when there is none or it does not fit.
int32_t ReadSettingsNumber(const QSettings &settings, const QString &name, int32_t fallback);
