#include "start.hpp"

int main() { return solvane::start(); }
