#include "cquilloraapp.h"

int main(int argc, char **argv)
{
    CQuilloraApp app(argc, argv);
    return app.InitInstance();
}
