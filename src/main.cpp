// KetrilNR: a nightrider chess engine for the console and xboard front ends.
#include "driver/startup.h"

int main(int argc, char **argv) {
    run_program(argc, argv);
}
