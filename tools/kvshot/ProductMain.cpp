// The entry of every kvshot-<product> executable; the product's library supplies iplug::MakePlug.
#include "KvShot.h"

int main(int argc, char** argv) { return kvshot::Run(argc, argv); }
