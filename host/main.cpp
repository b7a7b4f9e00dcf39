#include "host/start.hpp"

int main() { return solvane::start(); }
