#pragma once

#include <QApplication>

// The application object. Its name is the program file's, so a copy under
// another name keeps settings of its own, while a link (`tarnwick`) is the
// program it points to.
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
