#pragma once

class QWidget;

// The main window's place and size, stored beside the options as Left, Top,
// Right, Bottom and Maximized.

// Applies the saved placement to a window that is not yet shown; with none
// saved, the window opens at its minimum size.
void LoadWindowPlacement(QWidget *window);
void SaveWindowPlacement(const QWidget *window);
