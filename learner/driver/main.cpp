#include "driver/entry.h"

int main(int argc, char** argv) { return marlin_main(argc, argv); }
