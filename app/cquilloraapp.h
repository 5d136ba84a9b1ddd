#pragma once

#include <QApplication>

// The application object. Its name is the program file's (Qt's default), so
// a copy under another name keeps settings of its own.
class CQuilloraApp : public QApplication
{
    Q_OBJECT

public:
    CQuilloraApp(int &argc, char **argv);

    // Runs the main window until it has closed; the process then ends.
    int InitInstance();

private:
    static int &BeforeStart(int &argc);
};
