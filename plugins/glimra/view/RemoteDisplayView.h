#pragma once
// What the remote display page shows: the server's state with the computer's address, and the address's QR code.
#include <cstdint>
#include <string>
#include <vector>

#include "RemoteAddress.h"

class SpectrumAnalyzer;

// The server's port, displays and error; the network address looked up at most every 5 s, the host name once.
RemoteDisplayAddress CollectRemoteDisplayStatus(const SpectrumAnalyzer& plugin);
// Encodes text at level MEDIUM (raised where the version allows); size 0 when the text cannot be encoded.
void EncodeQrCode(const std::string& text, int& size, std::vector<uint8_t>& modules);
