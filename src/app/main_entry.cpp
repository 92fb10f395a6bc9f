// The process entry point; everything else of the command line lives in app/.
#include "app/app.h"

int main(int argc, char** argv) { return app::Main(argc, argv); }
