// The audio editor program: its one application object and the entry that
// hands the command line to the framework.
#include "host/afx/App.h"
#include "trelvo/app/Vex4App.h"

CVex4App theApp;

int main(int argc, char** argv) { return host::afx::RunApplication(argc, argv); }
