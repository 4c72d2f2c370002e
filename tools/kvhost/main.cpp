/*
 * Hands the arguments after the program name to RunCli, whose result becomes the exit code.
 */
#include <iostream>

#include "Cli.h"

int main(int argc, char** argv)
{
  return kvhost::RunCli(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
